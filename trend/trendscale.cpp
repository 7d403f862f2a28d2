// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trendscale.h"

#include <array>
#include <cmath>

namespace {
constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;
constexpr std::array<qint64, 13> TimeSteps {
    Second,     2 * Second, 5 * Second,  10 * Second, 15 * Second, 30 * Second, Minute,
    2 * Minute, 5 * Minute, 10 * Minute, 15 * Minute, 30 * Minute, 60 * Minute,
};

// Floor division, right for times before the epoch too.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The smallest of 1, 2, 5 times a power of ten not below `step`.
double roundStep(double step)
{
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    for (double factor : { 1.0, 2.0, 5.0, 10.0 }) {
        if (factor * power >= step * (1 - 1e-9))
            return factor * power;
    }
    return 10 * power;
}
} // namespace

qint64 TimeTickStep(qint64 spanMs, int maxTicks)
{
    for (qint64 step : TimeSteps) {
        if (spanMs / step <= maxTicks)
            return step;
    }
    return TimeSteps.back();
}

qint64 FirstTimeTick(qint64 fromMs, qint64 stepMs, qint64 utcOffsetMs)
{
    const qint64 local = fromMs + utcOffsetMs;
    const qint64 tick = floorDiv(local, stepMs) * stepMs;
    return (tick < local ? tick + stepMs : tick) - utcOffsetMs;
}

AxisRange AutoscaleRange(double min, double max, int maxTicks)
{
    // A flat line still gets an axis a few µA tall, so its noise is not blown up to fill it.
    constexpr double FlatMa = 0.005;
    if (max - min < FlatMa) {
        const double middle = (min + max) / 2;
        min = middle - FlatMa / 2;
        max = middle + FlatMa / 2;
    }
    // A twentieth of the range clear above and below, so the line never runs along an edge.
    const double margin = (max - min) / 20;
    const double lowValue = min - margin;
    const double highValue = max + margin;
    double tick = roundStep((highValue - lowValue) / std::max(maxTicks, 1));
    AxisRange range;
    for (;;) {
        // A current is never below zero: an axis of values that are not does not go there.
        range.low = std::floor(lowValue / tick) * tick;
        if (min >= 0)
            range.low = std::max(range.low, 0.0);
        range.high = std::ceil(highValue / tick) * tick;
        if ((range.high - range.low) / tick <= maxTicks + 1e-9)
            break;
        tick = roundStep(tick * 1.5);
    }
    range.tick = tick;
    return range;
}

std::optional<std::size_t> NearestPoll(const TrendRing &ring, qint64 time, qint64 from, qint64 to)
{
    std::optional<std::size_t> best;
    qint64 bestDistance = 0;
    const auto consider = [&](std::size_t index) {
        const TrendPoint &point = ring[index];
        if (!point.linkGood || point.time < from || point.time > to)
            return false;
        const qint64 distance = std::abs(point.time - time);
        if (!best || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
        return true;
    };
    // The answered polls on either side of `time`: the first at or after it going forward,
    // the last before it going back.
    const std::size_t after = ring.FirstAtOrAfter(std::max(time, from));
    for (std::size_t i = after; i < ring.size() && ring[i].time <= to; ++i) {
        if (consider(i))
            break;
    }
    for (std::size_t i = std::min(after, ring.size()); i > 0 && ring[i - 1].time >= from; --i) {
        if (consider(i - 1))
            break;
    }
    return best;
}
