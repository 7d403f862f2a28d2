// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/calibsigners.h"

#include "platform/profile.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString Section = QStringLiteral("Calibration");
const QString OperatorKey = QStringLiteral("Operator");
const QString ReferenceKey = QStringLiteral("Reference");
} // namespace

CalibrationSigners LoadCalibrationSigners(const QString &settingsFile)
{
    if (settingsFile.isEmpty())
        return {};
    const QStringList values = platform::ReadProfileStrings(
        settingsFile,
        { { Section, OperatorKey, QString() }, { Section, ReferenceKey, QString() } });
    return { values[0], values[1] };
}

void SaveCalibrationSigners(const QString &settingsFile, const CalibrationSigners &signers)
{
    if (settingsFile.isEmpty())
        return;
    // The user's configuration folder may not exist before the first save.
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    platform::WriteProfileStrings(settingsFile,
                                  { { Section, OperatorKey, signers.operatorName },
                                    { Section, ReferenceKey, signers.reference } });
}
