// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/analoginput.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

uint16_t clampToWord(double value)
{
    // NaN is mapped to 0, because it cannot be clamped.
    if (std::isnan(value))
        return 0;
    // Rounds half away from zero, then clamps to the word's range.
    return static_cast<uint16_t>(std::clamp(std::round(value), 0.0, 65535.0));
}

} // namespace

uint16_t adcReading(double milliampere)
{
    // For 4 mA: 2633 + 3 × 49831 / 19 = 10501.05, which gives 10501. Below 1 mA the line falls
    // further, and 0 mA gives 10. Negative results become 0.
    return clampToWord(RawAt1mA + (milliampere - 1.0) * (RawAt20mA - RawAt1mA) / 19.0);
}

uint16_t scaledReading(uint16_t raw, double gain, double offset)
{
    return clampToWord(raw * gain + offset);
}

double sensedMilliampere(double milliampere, const InputError &error, uint64_t now)
{
    // A mix of the clock's bits (splitmix64) spread evenly over -1..1.
    uint64_t z = now + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits divided by 2^53 give 0..1, which is stretched to -1..1.
    const double unit = double(z >> 11) / double(1ull << 53) * 2.0 - 1.0;
    // noiseUa is in microamperes, so it is divided by 1000 to add it to milliamperes.
    return milliampere * error.gain + error.offsetMa + unit * error.noiseUa / 1000.0;
}

bool outOfRange(double milliampere, uint16_t inputMode)
{
    // 3.8 and 20.5 themselves are in range. Any mode other than 1 gets only the upper bound.
    return milliampere > 20.5 || (inputMode == 1 && milliampere < 3.8);
}

} // namespace sim
