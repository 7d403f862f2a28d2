// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/fixedcoef.h"

#include <cmath>

namespace {
constexpr double Limit = 32768.0;
constexpr long double FractionScale = 65535.0L;
} // namespace

std::optional<FixedWords> EncodeFixed(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= Limit)
        return std::nullopt;
    // The fraction is scaled in extended precision and truncated toward zero; the integer part
    // is below 32768 here, so the top bit is left for the sign.
    const long double magnitude = std::fabs(static_cast<long double>(value));
    const auto integral = static_cast<quint32>(magnitude);
    const auto fraction = static_cast<quint32>((magnitude - integral) * FractionScale) & 0xFFFFu;
    quint32 pattern = (integral << 16) + fraction;
    if (value < 0)
        pattern = 0u - pattern;
    return FixedWords { quint16(pattern >> 16), quint16(pattern & 0xFFFFu) };
}

double DecodeFixed(FixedWords words)
{
    const quint32 pattern = (quint32(words.high) << 16) | words.low;
    const bool negative = (pattern & 0x80000000u) != 0;
    const quint32 magnitude = negative ? 0u - pattern : pattern;
    const double number = double(magnitude >> 16) + double(magnitude & 0xFFFFu) / 65535.0;
    return negative ? -number : number;
}
