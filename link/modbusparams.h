// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The link settings in force: loaded from the settings file at start-up, changed only by a
// successful OK of the port dialog.
// The link timing the tool starts with; the port dialog's "Дополнительно" may change them for
// slow links (radio modems, gateways).
inline constexpr quint16 DefaultTryCount = 3;
inline constexpr quint16 DefaultTimeout = 500;
// What the port dialog accepts for them.
inline constexpr quint16 MinTimeout = 100;
inline constexpr quint16 MaxTimeout = 30000;
inline constexpr quint16 MinTryCount = 1;
inline constexpr quint16 MaxTryCount = 10;

struct TModbusParams
{
    quint8 Station = 1;
    QString PortName = QStringLiteral("COM1");
    qint32 Baud = 19200;
    quint8 Parity = 2;
    QString Alpha = QStringLiteral("A");
    quint16 TryCount = DefaultTryCount;
    quint16 Timeout = DefaultTimeout;
    quint16 RestartDelay = 3000;
};

extern TModbusParams ModbusParams;

// Name of a parity index as the port line, the port dialog and the calibration report show it;
// a number outside 0..2 (only from a hand-edited settings file) is shown as that number.
QString ParityName(quint8 parity);
