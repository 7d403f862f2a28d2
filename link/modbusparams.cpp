// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/modbusparams.h"

TModbusParams ModbusParams;

// 0, 1 and 2 give None, Odd and Even, so the default 2 reads "Even". Any other value, e.g. 5,
// reads "5".
QString ParityName(quint8 parity)
{
    switch (parity) {
    case 0:
        return QStringLiteral("None");
    case 1:
        return QStringLiteral("Odd");
    case 2:
        return QStringLiteral("Even");
    default:
        return QString::number(parity);
    }
}
