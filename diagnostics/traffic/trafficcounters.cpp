// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/traffic/trafficcounters.h"

#include "link/commerror.h"
#include "link/traffic.h"

#include <algorithm>
#include <numeric>

void TrafficCounters::add(const TrafficRecord &record)
{
    ++requests;
    const bool exception = record.code >= 1 && record.code <= ExceptionCodes;
    if (record.code == 0)
        ++answered;
    else if (exception)
        ++exceptions[record.code - 1];
    else if (record.code == LinkNoAnswer)
        ++noAnswer;
    else if (record.code == LinkCrcError)
        ++crc;
    else
        ++other;

    if (record.framesKnown) {
        ++framed;
        ++frameFaults[std::size_t(ClassifyFrame(record))];
    }

    if (record.code != 0 && !exception)
        return;
    minUs = timed == 0 ? record.durationUs : std::min(minUs, record.durationUs);
    maxUs = timed == 0 ? record.durationUs : std::max(maxUs, record.durationUs);
    totalUs += record.durationUs;
    ++timed;
}

qint64 TrafficCounters::exceptionTotal() const
{
    return std::accumulate(exceptions.begin(), exceptions.end(), qint64(0));
}

std::optional<double> TrafficCounters::averageUs() const
{
    if (timed == 0)
        return std::nullopt;
    return double(totalUs) / double(timed);
}
