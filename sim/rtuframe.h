// SPDX-License-Identifier: GPL-3.0-or-later
// Modbus RTU framing as the module's serial port sees it: finding request frames in the bytes
// received, decoding them, and encoding the replies (good, or spoiled on purpose).
#pragma once

#include "sim/reply.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sim::rtu {

uint16_t crc16(std::span<const uint8_t> bytes);
// At least station, function and CRC, and the last two bytes are the CRC of the others.
bool hasValidCrc(std::span<const uint8_t> frame);
// The longest request the module can meet: function 16 with a byte count of 255.
inline constexpr size_t MaxRequestLength = 7 + 255 + 2;

// What a request starting at the front of `buffer` looks like. Functions 3 and 16 announce
// their length in the header, so such a frame is judged by its length and CRC wherever it
// starts; a frame of any other function has no length of its own (the silent interval ends it).
struct Scan
{
    enum class Kind { NeedMore, Frame, BadCrc, OtherFunction };
    Kind kind;
    size_t length = 0; // of the frame, for Frame
};
Scan scanRequest(std::span<const uint8_t> buffer);

struct Request
{
    uint8_t station = 0;
    uint8_t function = 0;
    uint16_t first = 0;
    uint16_t count = 0;
    std::vector<uint16_t> values;
    bool malformed = false; // byte count of a function 16 request disagrees with its count
};
Request decodeRequest(std::span<const uint8_t> frame);

std::vector<uint8_t> encodeReply(const Request &request, const Reply &reply);
// A reply with a valid CRC whose content does not fit the request (wrong byte count or
// quantity), so that a master rejects it as malformed rather than as a CRC error.
std::vector<uint8_t> encodeGarbage(const Request &request);
void spoilCrc(std::vector<uint8_t> &frame);

} // namespace sim::rtu
