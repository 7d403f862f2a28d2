// SPDX-License-Identifier: GPL-3.0-or-later
// Line trouble on demand, in front of the module. The pty slave and the in-process binding
// give each fault the same meaning:
//   silence        no reply at all, the module never sees the request (cable pulled);
//   exception      the next N requests are answered with that exception code, unseen by the
//                  module;
//   garbage, crc   the module serves the request, but its next N replies arrive malformed or
//                  with a bad CRC (garbage wins when both are pending);
//   delay          every reply leaves that many milliseconds late;
//   late           the module serves the next N requests, but their replies leave that many
//                  milliseconds late, while it goes on serving what comes next (a reply later
//                  than the master's time-out turns up during its next transaction);
//   hart-lost-ack  the module acts on the next N writes of the HART trigger, but their replies
//                  arrive with a bad CRC, so the master cannot tell that the command went out.
#pragma once

#include <cstdint>

namespace sim {

struct Faults
{
    bool silence = false;
    uint8_t exceptionCode = 0;
    unsigned exceptionReplies = 0;
    unsigned garbageReplies = 0;
    unsigned crcReplies = 0;
    unsigned delayMs = 0;
    unsigned lateMs = 0;
    unsigned lateReplies = 0;
    unsigned lostTriggerAcks = 0;
};

} // namespace sim
