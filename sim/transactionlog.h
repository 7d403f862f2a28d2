// SPDX-License-Identifier: GPL-3.0-or-later
// One text line per transaction, for --log. Fields in fixed order, so a test can match
//   ^t=(\d+) station=(\d+) fn=(\d+) first=(\d+) count=(\d+) result=(ok|exception:\d+|none)
//   ( values=\d+(,\d+)*)?( fault=[a-z,]+)?$
// t is the module clock in ms when the request was served; the line is written just before the
// reply leaves (a delayed reply: after the delay), or at once when none does. values are those
// written (function 16) or returned (a read answered ok); fault lists silence, injected,
// garbage, crc, late. Bytes the slave could not use:
//   ^t=(\d+) discarded=(bad-crc|incomplete|overrun) bytes=([0-9a-f]*)$
#pragma once

#include "sim/transaction.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sim {

struct LoggedRequest
{
    uint8_t station;
    uint8_t function;
    uint16_t first;
    uint16_t count;
    std::vector<uint16_t> values; // written by function 16
};

std::string transactionLine(uint64_t timeMs, const LoggedRequest &request, const Outcome &outcome);
std::string discardedLine(uint64_t timeMs, const char *reason, std::span<const uint8_t> bytes);

} // namespace sim
