// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/calibmodes.h"

#include "link/commerror.h"
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "link/registeraccess.h"

namespace {
// Modes 0 and 1 read the same for input and output. Mode 2 is named only for the output, so input
// mode 2, like any other value, falls through to its number.
QString modeText(quint16 mode, bool output)
{
    switch (mode) {
    case 0:
        return QStringLiteral("0 .. 20 мА");
    case 1:
        return QStringLiteral("4 .. 20 мА");
    case 2:
        if (output)
            return QStringLiteral("выключен");
        break;
    default:
        break;
    }
    return QString::number(mode);
}
} // namespace

OperatingModes ReadModesInForce()
{
    // Refreshes ModuleImage from the module first, so the modes returned are those in force rather
    // than whatever the image last held.
    ReadOperatingParams();
    return { ModuleImage.integrationTime, ModuleImage.inputMode, ModuleImage.outputMode };
}

void RestoreModes(const OperatingModes &modes)
{
    ModuleImage.integrationTime = modes.integrationTime;
    ModuleImage.inputMode = modes.inputMode;
    ModuleImage.outputMode = modes.outputMode;
    // Only link errors are caught, and the same exception is rethrown with the prefix. A failed
    // restart therefore also reads as a failed write.
    try {
        WriteOperatingParams();
        RestartModule();
    } catch (ECommError &error) {
        error.prependMessage(WriteOperatingParamsFailed);
        throw;
    }
}

QString ModesText(const OperatingModes &modes)
{
    return QStringLiteral("время интегрирования %1 мс, вход «%2», выход «%3»")
        .arg(modes.integrationTime)
        .arg(modeText(modes.inputMode, false), modeText(modes.outputMode, true));
}
