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
    const long double magnitude = std::fabs(static_cast<long double>(value));
    const auto integral = static_cast<uint64_t>(magnitude);
    const auto high = static_cast<uint16_t>(integral);
    const auto fraction = static_cast<uint16_t>(
        static_cast<uint64_t>((magnitude - static_cast<long double>(integral)) * 65535.0L));
    uint32_t pattern = (uint32_t(high) << 16) | fraction;
    if (value < 0)
        pattern = 0u - pattern;
    return { static_cast<uint16_t>(pattern >> 16), static_cast<uint16_t>(pattern & 0xFFFFu) };
}

} // namespace sim
