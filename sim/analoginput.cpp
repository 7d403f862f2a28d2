#include "sim/analoginput.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

uint16_t clampToWord(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<uint16_t>(std::clamp(std::round(value), 0.0, 65535.0));
}

} // namespace

uint16_t adcReading(double milliampere)
{
    return clampToWord(RawAt1mA + (milliampere - 1.0) * (RawAt20mA - RawAt1mA) / 19.0);
}

uint16_t scaledReading(uint16_t raw, double gain, double offset)
{
    return clampToWord(raw * gain + offset);
}

bool outOfRange(double milliampere, uint16_t inputMode)
{
    return milliampere > 20.5 || (inputMode == 1 && milliampere < 3.8);
}

} // namespace sim
