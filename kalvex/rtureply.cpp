// SPDX-License-Identifier: GPL-3.0-or-later
#include "rtureply.h"

#include <algorithm>
#include <cerrno>
#include <modbus.h>
#include <poll.h>
#include <unistd.h>

namespace kalvex {

namespace {
constexpr uint8_t readHoldingRegisters = 3;
constexpr uint8_t writeMultipleRegisters = 16;
constexpr uint8_t exceptionFlag = 0x80;
constexpr int exceptionLength = 5;
constexpr int writeReplyLength = 8;
// Station, function, byte count before the registers; the check after them.
constexpr int readOverhead = 5;
constexpr int shortestFrame = 4;

// Waits for input on `fd`; true when there is some, false with errno set otherwise.
bool waitForInput(int fd, int timeoutMs)
{
    pollfd entry { fd, POLLIN, 0 };
    for (;;) {
        const int ready = poll(&entry, 1, timeoutMs);
        if (ready > 0)
            return true;
        if (ready == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR)
            return false;
    }
}
} // namespace

uint16_t rtuCrc(const uint8_t *bytes, int length)
{
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

int rtuReplyLength(const uint8_t *bytes, int received)
{
    if (received < 2)
        return 0;
    const uint8_t function = bytes[1];
    if (function & exceptionFlag)
        return exceptionLength;
    if (function == writeMultipleRegisters)
        return writeReplyLength;
    if (function == readHoldingRegisters)
        return received < 3 ? 0 : readOverhead + bytes[2];
    return 0;
}

RtuReceipt receiveRtuReply(int fd, int timeoutMs, uint32_t gapUs)
{
    RtuReceipt receipt;
    const int gapMs = int((gapUs + 999) / 1000);
    for (;;) {
        const int expected = rtuReplyLength(receipt.bytes, receipt.length);
        if (expected > 0 && receipt.length >= expected)
            return receipt;
        if (!waitForInput(fd, receipt.length == 0 ? timeoutMs : gapMs)) {
            receipt.error = errno;
            // A reply of a function this master does not know ends when the line falls quiet.
            if (receipt.error == ETIMEDOUT && expected == 0 && receipt.length >= shortestFrame)
                receipt.error = 0;
            return receipt;
        }
        const int room
            = (expected > 0 ? std::min(expected, RtuReceipt::capacity) : RtuReceipt::capacity)
            - receipt.length;
        if (room <= 0)
            return receipt;
        // Before the header tells the length, a byte at a time: the next reply's bytes must stay
        // in the input.
        const int want = expected > 0 ? room : 1;
        const ssize_t n = read(fd, receipt.bytes + receipt.length, size_t(want));
        if (n > 0) {
            receipt.length += int(n);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        receipt.error = n == 0 ? ECONNRESET : errno;
        return receipt;
    }
}

int rtuReplyError(const uint8_t *request, const uint8_t *reply, int replyLength)
{
    if (replyLength < shortestFrame)
        return EMBBADDATA;
    const uint16_t crc = rtuCrc(reply, replyLength - 2);
    if (reply[replyLength - 2] != uint8_t(crc) || reply[replyLength - 1] != uint8_t(crc >> 8))
        return EMBBADCRC;
    if (reply[0] != request[0])
        return EMBBADSLAVE;
    const uint8_t function = request[1];
    if (reply[1] == (function | exceptionFlag)) {
        // The codes libmodbus numbers, a gateway's 10 and 11 among them.
        const uint8_t code = reply[2];
        return code >= 1 && code < MODBUS_EXCEPTION_MAX ? MODBUS_ENOBASE + code : EMBBADEXC;
    }
    if (reply[1] != function)
        return EMBBADDATA;
    if (function == readHoldingRegisters) {
        const int count = (request[4] << 8) | request[5];
        return reply[2] == 2 * count && replyLength == readOverhead + 2 * count ? 0 : EMBBADDATA;
    }
    return replyLength == writeReplyLength && std::equal(request, request + 6, reply) ? 0
                                                                                      : EMBBADDATA;
}

} // namespace kalvex
