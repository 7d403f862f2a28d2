// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/portchange.h"

#include "app/settings.h"
#include "link/linklibrary.h"
#include "link/modbusparams.h"

bool ChangePortSettings(const QString &port, qint32 baud, quint8 parity, quint8 station,
                        const ShowPortStateFn &showPortState, LinkTiming timing)
{
    // OpenPort gives the library the time-out in force: the new one, while it is tried.
    const quint16 timeoutInForce = ModbusParams.Timeout;
    ModbusParams.Timeout = timing.timeout;
    if (!OpenPort(port, baud, parity)) {
        ModbusParams.Timeout = timeoutInForce;
        // A link library may close the working port before it tries the new one: go back to
        // the port in force, and say so in the port line only when that fails too.
        const bool reopened
            = OpenPortQuietly(ModbusParams.PortName, ModbusParams.Baud, ModbusParams.Parity);
        if (showPortState)
            showPortState(reopened);
        return false;
    }

    ModbusParams.Station = station;
    ModbusParams.PortName = port;
    ModbusParams.Baud = baud;
    ModbusParams.Parity = parity;
    ModbusParams.TryCount = timing.tryCount;
    if (showPortState)
        showPortState(true);
    SaveModbusParams();
    return true;
}
