// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/modbusparams.h"

#include <QByteArray>

// Two port settings that a saver alternates between, and the settings file that each one
// makes of the other's: hand-written, with a comment, CRLF and a key the tool does not own.
namespace settingssets {

inline void Apply(int set)
{
    ModbusParams.PortName = set == 1 ? QStringLiteral("COM1") : QStringLiteral("COM2");
    ModbusParams.Baud = set == 1 ? 19200 : 9600;
    ModbusParams.Parity = set == 1 ? 2 : 0;
    ModbusParams.Station = set == 1 ? 1 : 7;
}

inline QByteArray File(int set)
{
    return set == 1 ? QByteArray("; service tool\r\n[Port]\r\nName=COM1\r\nBaud=19200\r\n"
                                 "Parity=2\r\n[Station]\r\nAddress=1\r\n[Alpha]\r\nAlpha=B\r\n")
                    : QByteArray("; service tool\r\n[Port]\r\nName=COM2\r\nBaud=9600\r\n"
                                 "Parity=0\r\n[Station]\r\nAddress=7\r\n[Alpha]\r\nAlpha=B\r\n");
}

} // namespace settingssets
