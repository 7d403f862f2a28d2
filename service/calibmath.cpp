// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/calibmath.h"

#include <cmath>

namespace {
constexpr long double MicroampAt1mA = 1000.0L;
// The gains span 20 mA - 1 mA.
constexpr qint32 MicroampSpan = 19000;
} // namespace

bool InputReadingAccepted(quint16 expected, quint16 reading)
{
    // The subtraction is signed, so a reading above the expected value does not wrap. The limit
    // itself is accepted: for 2633 the tolerance is 263.3, so 2370 (263 off) passes and 2369 is
    // refused.
    const auto deviation = static_cast<float>(qint32(expected) - qint32(reading));
    const float tolerance = static_cast<float>(expected) * InputTolerance;
    return std::fabs(deviation) <= tolerance;
}

CalibNumbers ComputeCalibNumbers(const CalibReadings &r)
{
    CalibNumbers n;
    const qint32 inputSpan = qint32(r.R20) - qint32(r.R1);
    n.inputGain = static_cast<double>(static_cast<long double>(MicroampSpan) / inputSpan);
    // Uses the gain already rounded to double, so the offset fits the gain that is kept. R1 2633
    // and R20 52464 give a gain of 19000/49831 ≈ 0.38129 and an offset of about −3.93.
    n.inputOffset
        = static_cast<double>(MicroampAt1mA - r.R1 * static_cast<long double>(n.inputGain));
    const long double perMicroamp = 1.0L / MicroampSpan;
    n.outputGain = static_cast<double>((qint32(r.O20) - qint32(r.O1)) * perMicroamp);
    n.outputOffset
        = static_cast<double>(r.O1 - static_cast<long double>(n.outputGain) * MicroampAt1mA);
    return n;
}
