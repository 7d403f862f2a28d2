// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/rtuframe.h"

#include <algorithm>

namespace sim::rtu {

namespace {

// A function 3 request is always eight bytes (station, function, two words, CRC); a function 16
// request has seven header bytes, up to and including its byte count, before its data and CRC.
constexpr size_t ReadRequestLength = 8;
constexpr size_t WriteHeaderLength = 7;

// Reads the big-endian word at `at`; the caller makes sure `at + 1` lies inside `bytes`.
uint16_t word(std::span<const uint8_t> bytes, size_t at)
{
    return uint16_t((bytes[at] << 8) | bytes[at + 1]);
}

void putWord(std::vector<uint8_t> &frame, uint16_t value)
{
    frame.push_back(uint8_t(value >> 8));
    frame.push_back(uint8_t(value & 0xFF));
}

// The CRC goes low byte first, the order hasValidCrc checks.
void appendCrc(std::vector<uint8_t> &frame)
{
    const uint16_t crc = crc16(frame);
    frame.push_back(uint8_t(crc & 0xFF));
    frame.push_back(uint8_t(crc >> 8));
}

} // namespace

bool hasValidCrc(std::span<const uint8_t> frame)
{
    // Four bytes is the least that holds station, function and a two-byte CRC.
    if (frame.size() < 4)
        return false;
    const size_t body = frame.size() - 2;
    const uint16_t crc = crc16(frame.first(body));
    return frame[body] == (crc & 0xFF) && frame[body + 1] == (crc >> 8);
}

// The Modbus CRC-16: it starts at 0xFFFF and shifts each byte in least significant bit first with
// the reflected polynomial 0xA001.
uint16_t crc16(std::span<const uint8_t> bytes)
{
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

Scan scanRequest(std::span<const uint8_t> buffer)
{
    if (buffer.size() < 2)
        return { Scan::Kind::NeedMore };
    size_t length = 0;
    switch (buffer[1]) {
    case 3:
        length = ReadRequestLength;
        break;
    case 16:
        // The byte count at index 6 is only read once the header is there; a byte count of 4 makes
        // a 7 + 4 + 2 = 13 byte frame.
        if (buffer.size() < WriteHeaderLength)
            return { Scan::Kind::NeedMore };
        length = WriteHeaderLength + buffer[6] + 2;
        break;
    default:
        return { Scan::Kind::OtherFunction };
    }
    if (buffer.size() < length)
        return { Scan::Kind::NeedMore };
    // Only the candidate's own bytes go into the CRC check, so whatever follows it in the buffer
    // does not matter.
    return hasValidCrc(buffer.first(length)) ? Scan { Scan::Kind::Frame, length }
                                             : Scan { Scan::Kind::BadCrc };
}

Request decodeRequest(std::span<const uint8_t> frame)
{
    Request request;
    request.station = frame[0];
    request.function = frame[1];
    if (request.function != 3 && request.function != 16)
        return request;
    request.first = word(frame, 2);
    request.count = word(frame, 4);
    if (request.function == 16) {
        const size_t byteCount = frame[6];
        // Values are taken by the byte count even when it disagrees with the count, and with an
        // odd byte count the last lone byte is left out; a byte count of 4 gives words at offsets
        // 7 and 9.
        request.malformed = byteCount != size_t(request.count) * 2;
        for (size_t at = WriteHeaderLength; at + 1 < WriteHeaderLength + byteCount; at += 2)
            request.values.push_back(word(frame, at));
    }
    return request;
}

std::vector<uint8_t> encodeReply(const Request &request, const Reply &reply)
{
    std::vector<uint8_t> frame { request.station };
    if (reply.kind == Reply::Kind::Exception) {
        frame.push_back(uint8_t(request.function | 0x80));
        frame.push_back(reply.exceptionCode);
    } else if (request.function == 3) {
        frame.push_back(3);
        frame.push_back(uint8_t(reply.values.size() * 2));
        for (uint16_t value : reply.values)
            putWord(frame, value);
    } else {
        frame.push_back(request.function);
        putWord(frame, request.first);
        putWord(frame, request.count);
    }
    appendCrc(frame);
    return frame;
}

std::vector<uint8_t> encodeGarbage(const Request &request)
{
    std::vector<uint8_t> frame { request.station, request.function };
    if (request.function == 3) {
        // The byte count claims two bytes more than the requested quantity (capped at 125 words),
        // and that many filler bytes follow, so the frame holds together but not with the request:
        // a count of 10 gives a byte count of 22.
        const size_t length = std::min<size_t>(request.count, 125) * 2 + 2;
        frame.push_back(uint8_t(length));
        for (size_t i = 0; i < length; ++i)
            frame.push_back(uint8_t(i * 37 + 11));
    } else {
        // A write acknowledgement whose quantity is one more than asked for (65535 wraps to 0).
        putWord(frame, request.first);
        putWord(frame, uint16_t(request.count + 1));
    }
    appendCrc(frame);
    return frame;
}

void spoilCrc(std::vector<uint8_t> &frame)
{
    // Flipping every bit of both CRC bytes always leaves a CRC that no longer matches; the frame
    // must have at least two bytes.
    frame[frame.size() - 2] ^= 0xFF;
    frame[frame.size() - 1] ^= 0xFF;
}

} // namespace sim::rtu
