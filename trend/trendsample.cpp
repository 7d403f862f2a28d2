// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trendsample.h"

#include "monitor/pollsample.h"
#include "trend/statusflags.h"
#include "trend/trendring.h"

// Builds a TrendPoint from the poll. flagged is forced false on a lost link, so flags that were
// not read then never draw a flag marker.
bool AddTrendSample(TrendRing &ring, const PollSample &sample)
{
    if (!sample.time.isValid())
        return false;
    ring.Add({ sample.time.toMSecsSinceEpoch(), sample.currentValue, sample.linkGood,
               sample.linkGood && AnyStatusFlagSet(sample) });
    return true;
}
