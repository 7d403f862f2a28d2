// SPDX-License-Identifier: GPL-3.0-or-later
// The module's input stage: the ADC reading of a loop current and the calibrated value in
// register 1026, and the out-of-range rule of the input modes.
#pragma once

#include <cstdint>

namespace sim {

// The raw reading: a straight line through about 2633 at 1 mA and 52464 at 20 mA, clamped to
// what the ADC can report.
uint16_t adcReading(double milliampere);

// value = raw * gain + offset, rounded to the nearest whole number and clamped to 0..65535.
uint16_t scaledReading(uint16_t raw, double gain, double offset);

// Input mode 0 is 0..20 mA, 1 is 4..20 mA. A 4..20 mA loop below 3.8 mA, or any loop above
// 20.5 mA, is out of range.
bool outOfRange(double milliampere, uint16_t inputMode);

// The input stage's own error before the ADC: an uncalibrated module reads `gain` times the loop
// current plus `offsetMa`, plus noise of up to `noiseUa` either way. The noise follows the
// module's clock (`now`, ms), so a test sees the same values on every run and a later read sees
// another value.
struct InputError
{
    double gain = 1.0;
    double offsetMa = 0.0;
    double noiseUa = 0.0;
};
double sensedMilliampere(double milliampere, const InputError &error, uint64_t now);

inline constexpr double RawAt1mA = 2633.0;
inline constexpr double RawAt20mA = 52464.0;

} // namespace sim
