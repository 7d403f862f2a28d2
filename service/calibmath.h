// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The arithmetic of a calibration, apart from the module traffic.

// Register 1026 while the neutral coefficients are in force, at 1 mA and at 20 mA on the input.
inline constexpr quint16 ExpectedAt1mA = 2633;
inline constexpr quint16 ExpectedAt20mA = 52464;
// The input readings may stray from the expected value by this share of it, the limit included.
inline constexpr float InputTolerance = 0.1f;

// Whether an input reading lies close enough to the expected value (2370..2896 at 1 mA,
// 47218..57710 at 20 mA). Compared in single precision, which decides the limits.
bool InputReadingAccepted(quint16 expected, quint16 reading);

// R1 and R20: the input read at 1 mA and 20 mA; O1 and O20: the input read while the output
// carries 1 mA and 20 mA.
struct CalibReadings
{
    quint16 R1 = 0;
    quint16 R20 = 0;
    quint16 O1 = 0;
    quint16 O20 = 0;
};

// The input pair maps R1 to 1000 and R20 to 20000 (µA); the output pair maps 1000 to O1 and 20000
// to O20. Formed in extended precision, each rounded to double as it is kept. Equal input
// readings give an infinite gain, which no coefficient word can hold.
struct CalibNumbers
{
    double inputGain = 1.0;
    double inputOffset = 0.0;
    double outputGain = 1.0;
    double outputOffset = 0.0;
};
CalibNumbers ComputeCalibNumbers(const CalibReadings &readings);
