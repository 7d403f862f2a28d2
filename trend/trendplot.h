// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "trend/trendring.h"

#include <QList>
#include <QPointF>

// Minimum, maximum, mean and sample standard deviation of the good polls of a span, in mA.
struct TrendStats
{
    qint64 count = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
    // Zero below two polls.
    double stdDev = 0;
};

// What the chart draws for one span: x in milliseconds since the epoch, y in mA. However many
// polls the span holds, the drawing stays within a few points per bucket (a bucket is about a
// pixel's width): the first, lowest, highest and last poll of each, so spikes stay visible.
struct TrendPlot
{
    // The line, broken wherever the link was lost: no line is drawn through an outage.
    QList<QList<QPointF>> segments;
    // A good poll with a status flag set, at most one per bucket.
    QList<QPointF> flagged;
    // The first failed poll of each outage, at most one per bucket.
    QList<qint64> losses;
    TrendStats stats;
};

// The points of `ring` from `from` to `to` inclusive, in `buckets` buckets. An outage and the
// return of the link within one bucket are drawn as one gap, so a flapping link gives at most
// one segment per bucket.
TrendPlot PlotSpan(const TrendRing &ring, qint64 from, qint64 to, int buckets);

inline double Milliamperes(quint16 microamperes)
{
    return microamperes / 1000.0;
}
