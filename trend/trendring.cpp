// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trendring.h"

#include <algorithm>

// A capacity of 0 becomes 1, so Add always keeps at least the newest point.
TrendRing::TrendRing(std::size_t capacity)
    : limit(std::max<std::size_t>(capacity, 1))
{ }

void TrendRing::Add(const TrendPoint &point)
{
    // Equal times are kept, and only a strictly earlier time clears the ring. The deque therefore
    // stays sorted by time, which the binary search in FirstAtOrAfter needs.
    if (!points.empty() && point.time < points.back().time)
        points.clear();
    // A new point at 3 600 500 ms drops every point before 500 ms; one at exactly 500 ms stays.
    while (!points.empty() && points.front().time < point.time - HoldMs)
        points.pop_front();
    // Each Add adds a single point, so one pop here is enough to keep size at or below limit.
    if (points.size() == limit)
        points.pop_front();
    points.push_back(point);
}

void TrendRing::Clear()
{
    points.clear();
}

std::size_t TrendRing::FirstAtOrAfter(qint64 time) const
{
    // Binary search on time: with times 10, 20, 20, 30, a time of 20 gives index 1 and a time of
    // 31 gives size().
    const auto found = std::lower_bound(
        points.begin(), points.end(), time,
        [](const TrendPoint &point, qint64 value) { return point.time < value; });
    return std::size_t(found - points.begin());
}
