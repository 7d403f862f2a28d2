// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/calibsigners.h"

#include "platform/settingsfile.h"

namespace {
// Both entries sit in one section of the tool's settings file, under these two keys.
const QString Section = QStringLiteral("Calibration");
const QString OperatorKey = QStringLiteral("Operator");
const QString ReferenceKey = QStringLiteral("Reference");
} // namespace

CalibrationSigners LoadCalibrationSigners()
{
    // Values come back in the order they were asked for, so index 0 is the operator and index 1
    // the reference.
    const QStringList values = platform::ReadToolSettings(
        { { Section, OperatorKey, QString() }, { Section, ReferenceKey, QString() } });
    return { values[0], values[1] };
}

void SaveCalibrationSigners(const CalibrationSigners &signers)
{
    // One call stores both names; a ProfileWriteError from it reaches the caller.
    platform::WriteToolSettings({ { Section, OperatorKey, signers.operatorName },
                                  { Section, ReferenceKey, signers.reference } });
}
