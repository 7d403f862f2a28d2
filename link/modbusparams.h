#pragma once

#include <QString>

// The link settings in force: loaded from the settings file at start-up, changed only by a
// successful OK of the port dialog.
struct TModbusParams
{
    quint8 Station = 1;
    QString PortName = QStringLiteral("COM1");
    qint32 Baud = 19200;
    quint8 Parity = 2;
    QString Alpha = QStringLiteral("A");
    quint16 TryCount = 3;
    quint16 Timeout = 500;
    quint16 RestartDelay = 3000;
};

extern TModbusParams ModbusParams;

// Name of a parity index as the port line, the port dialog and the calibration report show it;
// a number outside 0..2 (only from a hand-edited settings file) is shown as that number.
QString ParityName(quint8 parity);
