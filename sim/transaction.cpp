// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/transaction.h"

#include "sim/registermap.h"

namespace sim {

namespace {
// Whether a function-16 request covers HartTrigger anywhere in its range: first = HartTrigger - 1
// with count 2 does. uint32_t keeps first + count from wrapping.
bool writesHartTrigger(uint8_t function, uint16_t first, uint16_t count)
{
    return function == 16 && first <= reg::HartTrigger
        && uint32_t(first) + count > reg::HartTrigger;
}
} // namespace

Outcome runTransaction(VirtualModule &module, Faults &faults, uint8_t function, uint16_t first,
                       uint16_t count, const uint16_t *values)
{
    Outcome outcome;
    // Silence returns before any counter is used, so queued faults wait for the next request that
    // gets through.
    if (faults.silence) {
        outcome.silenced = true;
        return outcome;
    }
    // Each injected exception uses one count and stands in for the module, which then never sees
    // the request.
    if (faults.exceptionReplies > 0) {
        --faults.exceptionReplies;
        outcome.reply = Reply::exception(faults.exceptionCode);
        outcome.injected = true;
    } else {
        outcome.reply = module.serve(function, first, count, values);
    }
    // A silent module, as during a restart, uses up no reply faults.
    if (outcome.reply.kind == Reply::Kind::Silent)
        return outcome;
    // At most one of these faults per reply, in this priority; a lost trigger ack is a Crc fault,
    // only for an ok write reaching HartTrigger.
    if (faults.lostTriggerAcks > 0 && outcome.reply.kind == Reply::Kind::Ok
        && writesHartTrigger(function, first, count)) {
        --faults.lostTriggerAcks;
        outcome.fault = ReplyFault::Crc;
    } else if (faults.garbageReplies > 0) {
        --faults.garbageReplies;
        outcome.fault = ReplyFault::Garbage;
    } else if (faults.crcReplies > 0) {
        --faults.crcReplies;
        outcome.fault = ReplyFault::Crc;
    }
    // A late reply takes lateMs in place of delayMs, not on top of it.
    if (faults.lateReplies > 0) {
        --faults.lateReplies;
        outcome.late = true;
        outcome.delayMs = faults.lateMs;
    } else {
        outcome.delayMs = faults.delayMs;
    }
    return outcome;
}

} // namespace sim
