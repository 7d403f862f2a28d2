// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <cstddef>
#include <deque>

// One poll as the trend keeps it.
struct TrendPoint
{
    // Milliseconds since the epoch: the time axis does not jump when the clock changes to or
    // from summer time.
    qint64 time = 0;
    // Microamperes, as register 1026 holds it.
    quint16 current = 0;
    bool linkGood = false;
    // Any of the four status flags was set.
    bool flagged = false;
};

// The polls of the last hour, oldest first, for the longest span the trend shows. Bounded
// twice: points an hour older than the newest are dropped, and so is the oldest point once
// `capacity` are held, so polls faster than capacity per hour cover less than the hour.
class TrendRing
{
public:
    static constexpr qint64 HoldMs = 60 * 60 * 1000;
    // An hour of polls at one every 4 ms, faster than a poll cycle's frames pass a 115200-baud
    // line (about 4.7 ms).
    static constexpr std::size_t DefaultCapacity = HoldMs / 4;

    explicit TrendRing(std::size_t capacity = DefaultCapacity);

    // A point older than the newest means the clock was set back: what is held no longer lines
    // up with the time axis and is dropped.
    void Add(const TrendPoint &point);
    void Clear();

    std::size_t size() const { return points.size(); }
    std::size_t capacity() const { return limit; }
    bool empty() const { return points.empty(); }
    const TrendPoint &operator[](std::size_t index) const { return points[index]; }
    const TrendPoint &newest() const { return points.back(); }
    std::deque<TrendPoint>::const_iterator begin() const { return points.begin(); }
    std::deque<TrendPoint>::const_iterator end() const { return points.end(); }
    // The index of the first point not older than `time`; size() when there is none.
    std::size_t FirstAtOrAfter(qint64 time) const;

private:
    std::deque<TrendPoint> points;
    std::size_t limit;
};
