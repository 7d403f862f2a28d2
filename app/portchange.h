// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/modbusparams.h"

#include <QString>

#include <functional>

// Writes the port line of the main window's status bar: the settings in force, open or not.
using ShowPortStateFn = std::function<void(bool open)>;

// Tries a port setting by re-opening the port. When the port opens the setting is put in
// force, shown through `showPortState` and saved; when it does not, the port in force is
// re-opened and nothing is kept. Used by the port dialog and by the bus scan's choice of a
// module. The answer time-out and the tries per access go with the port: the time-out is given
// to the library when the port opens, and both are kept only when it opens.
struct LinkTiming
{
    quint16 timeout = ModbusParams.Timeout;
    quint16 tryCount = ModbusParams.TryCount;
};
bool ChangePortSettings(const QString &port, qint32 baud, quint8 parity, quint8 station,
                        const ShowPortStateFn &showPortState, LinkTiming timing = {});
