// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "trend/trendring.h"

#include <QtGlobal>

#include <cstddef>
#include <optional>

// The time axis's ticks: the smallest round step (1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min,
// 1 h) that puts no more than `maxTicks` ticks on a span of `spanMs`; an hour for longer spans.
qint64 TimeTickStep(qint64 spanMs, int maxTicks);

// The first tick at or after `fromMs`, on a multiple of `stepMs` of the local clock that is
// `utcOffsetMs` ahead of UTC: ticks of 10 s fall on :00, :10…, of 5 min on :00, :05….
qint64 FirstTimeTick(qint64 fromMs, qint64 stepMs, qint64 utcOffsetMs);

// The mA axis fitted to the values shown: `low` and `high` on multiples of `tick`, a round step
// (1, 2 or 5 times a power of ten) giving at most `maxTicks` ticks, with the values clear of the
// edges, and not below zero for values that are not. Values that do not vary get a range of a
// few µA around them.
struct AxisRange
{
    double low = 0;
    double high = 0;
    double tick = 0;
};
AxisRange AutoscaleRange(double min, double max, int maxTicks);

// The answered poll of `ring` whose time is nearest `time` among those from `from` to `to`
// inclusive; nothing when there is none.
std::optional<std::size_t> NearestPoll(const TrendRing &ring, qint64 time, qint64 from, qint64 to);
