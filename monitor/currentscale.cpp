// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/currentscale.h"

#include <cstdlib>

namespace {

constexpr int SpanTop = 20000;
constexpr int LiveZero = 4000;
constexpr int Span = SpanTop - LiveZero;

// Hundredths of a percent and thousandths of a milliampere, written with the decimal comma
// of the Russian window whatever the machine's locale.
QString Decimal(int whole, int fraction, int fractionDigits)
{
    return QString::number(whole) + QLatin1Char(',')
        + QStringLiteral("%1").arg(fraction, fractionDigits, 10, QLatin1Char('0'));
}

} // namespace

ScaledCurrent ScaleCurrent(quint16 microamperes, quint16 inputMode)
{
    ScaledCurrent scaled;
    const int value = microamperes;
    scaled.milliamperes = Decimal(value / 1000, value % 1000, 3) + QStringLiteral(" мА");
    if (inputMode == 0) {
        scaled.outsideSpan = value > SpanTop;
        return scaled;
    }
    scaled.outsideSpan = value < LiveZero || value > SpanTop;
    // Hundredths of a percent in whole numbers, rounded half away from zero.
    const int scaledBySpan = (value - LiveZero) * 10000;
    const int magnitude = (std::abs(scaledBySpan) + Span / 2) / Span;
    const QString sign = scaledBySpan < 0 && magnitude > 0 ? QStringLiteral("-") : QString();
    scaled.percent = sign + Decimal(magnitude / 100, magnitude % 100, 2) + QStringLiteral(" %");
    return scaled;
}
