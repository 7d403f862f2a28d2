// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/transactionlog.h"

#include <cstdio>

namespace sim {

namespace {

void appendValues(std::string &line, const std::vector<uint16_t> &values)
{
    line += " values=";
    // Comma-separated with no spaces, e.g. " values=1,2,3", which matches values=\d+(,\d+)*.
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += ',';
        line += std::to_string(values[i]);
    }
}

std::string faultList(const Outcome &outcome)
{
    // Names are joined by commas in a fixed order, so the same faults always give the same text.
    std::string list;
    const auto add = [&list](const char *name) {
        if (!list.empty())
            list += ',';
        list += name;
    };
    if (outcome.silenced)
        add("silence");
    if (outcome.injected)
        add("injected");
    if (outcome.fault == ReplyFault::Garbage)
        add("garbage");
    if (outcome.fault == ReplyFault::Crc)
        add("crc");
    if (outcome.late)
        add("late");
    return list;
}

} // namespace

std::string transactionLine(uint64_t timeMs, const LoggedRequest &request, const Outcome &outcome)
{
    std::string line = "t=" + std::to_string(timeMs) + " station=" + std::to_string(request.station)
        + " fn=" + std::to_string(request.function) + " first=" + std::to_string(request.first)
        + " count=" + std::to_string(request.count) + " result=";
    switch (outcome.reply.kind) {
    case Reply::Kind::Ok:
        line += "ok";
        break;
    case Reply::Kind::Exception:
        line += "exception:" + std::to_string(outcome.reply.exceptionCode);
        break;
    case Reply::Kind::Silent:
        line += "none";
        break;
    }
    // The request's values win over the reply's when both are present.
    if (!request.values.empty())
        appendValues(line, request.values);
    else if (!outcome.reply.values.empty())
        appendValues(line, outcome.reply.values);
    // The fault field is left out altogether when no fault applies.
    if (const std::string faults = faultList(outcome); !faults.empty())
        line += " fault=" + faults;
    return line;
}

std::string discardedLine(uint64_t timeMs, const char *reason, std::span<const uint8_t> bytes)
{
    std::string line = "t=" + std::to_string(timeMs) + " discarded=" + reason + " bytes=";
    // Room for two hex digits and the terminator that snprintf writes.
    char hex[3];
    // Lower case with no separators: bytes 0x0A and 0xFF print as "0aff".
    for (uint8_t byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        line += hex;
    }
    return line;
}

} // namespace sim
