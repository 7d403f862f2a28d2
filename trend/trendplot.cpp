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

// Welford's running mean and variance: no loss of digits over an hour of polls.
class Running
{
public:
    void Add(double value)
    {
        if (stats.count == 0) {
            stats.min = stats.max = value;
        } else {
            stats.min = std::min(stats.min, value);
            stats.max = std::max(stats.max, value);
        }
        ++stats.count;
        const double delta = value - stats.mean;
        stats.mean += delta / double(stats.count);
        squares += delta * (value - stats.mean);
    }

    TrendStats Result() const
    {
        TrendStats result = stats;
        result.stdDev = stats.count > 1 ? std::sqrt(squares / double(stats.count - 1)) : 0.0;
        return result;
    }

private:
    TrendStats stats;
    double squares = 0;
};

} // namespace

TrendPlot PlotSpan(const TrendRing &ring, qint64 from, qint64 to, int buckets)
{
    TrendPlot plot;
    if (to < from || buckets < 1)
        return plot;
    const double width = std::max(1.0, double(to - from) / buckets);
    auto bucketOf = [&](qint64 time) {
        return std::clamp(int(double(time - from) / width), 0, buckets - 1);
    };

    QList<QPointF> line;
    Bucket bucket;
    Running running;
    int lineBucket = -1;
    int gapBucket = -1;
    int flaggedBucket = -1;
    int lossBucket = -1;
    bool inOutage = false;

    for (std::size_t i = ring.FirstAtOrAfter(from); i < ring.size() && ring[i].time <= to; ++i) {
        const TrendPoint &point = ring[i];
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
        running.Add(Milliamperes(point.current));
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
