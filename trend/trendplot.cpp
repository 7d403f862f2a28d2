// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trendplot.h"

#include <algorithm>
#include <cmath>

namespace {

// The polls of one bucket that the line keeps, in time order once emitted.
class Bucket
{
public:
    bool empty() const { return count == 0; }

    void Add(const TrendPoint &point)
    {
        if (count == 0)
            first = lowest = highest = point;
        else if (point.current < lowest.current)
            lowest = point;
        else if (point.current > highest.current)
            highest = point;
        last = point;
        ++count;
    }

    void EmitInto(QList<QPointF> &line)
    {
        if (count == 0)
            return;
        TrendPoint kept[] = { first, lowest, highest, last };
        std::stable_sort(std::begin(kept), std::end(kept),
                         [](const TrendPoint &a, const TrendPoint &b) { return a.time < b.time; });
        const TrendPoint *previous = nullptr;
        for (const TrendPoint &point : kept) {
            if (previous && previous->time == point.time && previous->current == point.current)
                continue;
            line.append(QPointF(double(point.time), Milliamperes(point.current)));
            previous = &point;
        }
        count = 0;
    }

private:
    qint64 count = 0;
    TrendPoint first, lowest, highest, last;
};

// Sums of the values less the first one, kept in whole microamperes: exact for an hour of polls,
// and the variance taken from them loses nothing worth a digit of the display.
class Running
{
public:
    void Add(quint16 value)
    {
        if (count == 0) {
            origin = lowest = highest = value;
        } else {
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
        ++count;
        const qint64 offset = qint64(value) - origin;
        sum += offset;
        squares += offset * offset;
    }

    TrendStats Result() const
    {
        TrendStats stats;
        stats.count = count;
        if (count == 0)
            return stats;
        const double n = double(count);
        stats.min = Milliamperes(lowest);
        stats.max = Milliamperes(highest);
        stats.mean = (origin + double(sum) / n) / 1000.0;
        if (count > 1) {
            const double variance = (double(squares) - double(sum) * double(sum) / n) / (n - 1);
            stats.stdDev = std::sqrt(std::max(variance, 0.0)) / 1000.0;
        }
        return stats;
    }

private:
    qint64 count = 0;
    quint16 origin = 0;
    quint16 lowest = 0;
    quint16 highest = 0;
    qint64 sum = 0;
    qint64 squares = 0;
};

} // namespace

TrendPlot PlotSpan(const TrendRing &ring, qint64 from, qint64 to, int buckets)
{
    TrendPlot plot;
    if (to < from || buckets < 1)
        return plot;
    const double width = std::max(1.0, double(to - from) / buckets);
    // The bucket of the point before, and the time at which the next one starts: most points
    // fall in the same bucket as the one before, and need no division.
    int lastBucket = -1;
    qint64 nextBucketAt = from;
    auto bucketOf = [&](qint64 time) {
        if (time >= nextBucketAt) {
            lastBucket = std::min(int(double(time - from) / width), buckets - 1);
            nextBucketAt = lastBucket == buckets - 1
                ? to + 1
                : from + qint64(std::ceil((lastBucket + 1) * width));
        }
        return lastBucket;
    };

    QList<QPointF> line;
    Bucket bucket;
    Running running;
    int lineBucket = -1;
    int gapBucket = -1;
    int flaggedBucket = -1;
    int lossBucket = -1;
    bool inOutage = false;

    for (auto it = ring.begin() + qsizetype(ring.FirstAtOrAfter(from));
         it != ring.end() && it->time <= to; ++it) {
        const TrendPoint &point = *it;
        const int index = bucketOf(point.time);
        if (!point.linkGood) {
            if (!inOutage && index != lossBucket) {
                plot.losses.append(point.time);
                lossBucket = index;
            }
            inOutage = true;
            bucket.EmitInto(line);
            if (!line.isEmpty())
                plot.segments.append(std::move(line));
            line.clear();
            gapBucket = index;
            continue;
        }
        inOutage = false;
        running.Add(point.current);
        if (point.flagged && index != flaggedBucket) {
            plot.flagged.append(QPointF(double(point.time), Milliamperes(point.current)));
            flaggedBucket = index;
        }
        // The line comes back in the bucket after the one where it broke.
        if (index == gapBucket)
            continue;
        if (index != lineBucket) {
            bucket.EmitInto(line);
            lineBucket = index;
        }
        bucket.Add(point);
    }
    bucket.EmitInto(line);
    if (!line.isEmpty())
        plot.segments.append(std::move(line));
    plot.stats = running.Result();
    return plot;
}
