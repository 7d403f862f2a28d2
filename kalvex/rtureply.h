// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace kalvex {

// The Modbus RTU check of `length` bytes, low byte first on the line.
uint16_t rtuCrc(const uint8_t *bytes, int length);

// How long a reply is by what its first bytes say: a reply to function 3 by its byte count, to
// function 16 by its fixed size, an exception reply by its. 0 while the bytes received do not
// tell yet, or for a function whose replies this master does not know (such a reply ends when
// the line falls quiet).
int rtuReplyLength(const uint8_t *bytes, int received);

// The bytes of one reply as they came, whether or not they make a frame.
struct RtuReceipt
{
    static constexpr int capacity = 256;
    uint8_t bytes[capacity] {};
    int length = 0;
    // 0 when a whole frame came (by its length, or for an unknown function by the line falling
    // quiet), ETIMEDOUT when nothing or only part of one came in time, else the errno of the read
    // (ECONNRESET when the far end of a connection closed it).
    int error = 0;
};

// Reads a reply from `fd`: its first byte within `timeoutMs`, each next one within `gapUs`
// of the one before, until the length its header announces.
RtuReceipt receiveRtuReply(int fd, int timeoutMs, uint32_t gapUs);

// The errno libmodbus would give a reply that does not answer the request in `request`
// (station, function, then for function 3 the count at bytes 4..5, for function 16 the first
// six bytes echoed), 0 when it answers it: EMBBADCRC, EMBBADSLAVE, MODBUS_ENOBASE + an
// exception code 1..11, EMBBADEXC for another code, EMBBADDATA for a wrong function or length.
int rtuReplyError(const uint8_t *request, const uint8_t *reply, int replyLength);

} // namespace kalvex
