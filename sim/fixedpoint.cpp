// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/fixedpoint.h"

#include <cmath>

namespace sim {

double decodeFixed(FixedWords words)
{
    const uint32_t pattern = (uint32_t(words.high) << 16) | words.low;
    const bool negative = (pattern & 0x80000000u) != 0;
    const uint32_t magnitude = negative ? 0u - pattern : pattern;
    const double value = double(magnitude >> 16) + double(magnitude & 0xFFFFu) / 65535.0;
    return negative ? -value : value;
}

FixedWords encodeFixed(double value)
{
    // Beyond the 16 integer bits only the low ones are kept; NaN and the infinities have no
    // integer part to keep and encode as zero.
    if (!std::isfinite(value))
        return { 0, 0 };
    const long double magnitude = std::fabs(static_cast<long double>(value));
    const long double integral = std::trunc(magnitude);
    const auto high = static_cast<uint16_t>(std::fmod(integral, 65536.0L));
    const auto fraction = static_cast<uint16_t>((magnitude - integral) * 65535.0L);
    uint32_t pattern = (uint32_t(high) << 16) | fraction;
    if (value < 0)
        pattern = 0u - pattern;
    return { static_cast<uint16_t>(pattern >> 16), static_cast<uint16_t>(pattern & 0xFFFFu) };
}

} // namespace sim
