// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "diagnostics/traffic/trafficframes.h"

#include <QtGlobal>

#include <array>
#include <optional>

struct TrafficRecord;

// Tallies of the calls seen since the last clear. Each call falls in exactly one of answered,
// no answer, CRC, exception (by code) or other. Response times are those of the calls the
// module answered, an exception reply included.
struct TrafficCounters
{
    static constexpr int ExceptionCodes = 8;

    qint64 requests = 0;
    qint64 answered = 0;
    qint64 noAnswer = 0;
    qint64 crc = 0;
    std::array<qint64, ExceptionCodes> exceptions {}; // [code - 1]
    qint64 other = 0;

    // The calls whose bytes on the wire are known, and their replies by FrameFault.
    qint64 framed = 0;
    std::array<qint64, FrameFaultKinds> frameFaults {};

    qint64 timed = 0;
    qint64 minUs = 0;
    qint64 maxUs = 0;
    qint64 totalUs = 0;

    void add(const TrafficRecord &record);
    qint64 exceptionTotal() const;
    // The mean response time; nothing before the first answer.
    std::optional<double> averageUs() const;
};
