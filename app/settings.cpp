// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings.h"

#include "common/intparse.h"
#include "link/modbusparams.h"
#include "platform/settingsfile.h"

namespace {
qint32 integer(const QString &text, qint32 defaultValue)
{
    return IntParse(text).value_or(defaultValue);
}

// Only the low byte of a stored address counts, as the module's field is one byte wide; a
// byte that is no module's address (0 is the broadcast, 248..255 are reserved) gives the
// default, since no saved file can mean it.
quint8 stationAddress(const QString &text)
{
    const auto address = quint8(integer(text, 1));
    return address == 0 || address > 247 ? 1 : address;
}

// A stored time-out or try count outside what the port dialog offers gives the default: a
// try count of 0 or a time-out of a few milliseconds would only make the link look dead.
quint16 withinRange(const QString &text, quint16 min, quint16 max, quint16 defaultValue)
{
    const qint32 value = integer(text, defaultValue);
    return value < min || value > max ? defaultValue : quint16(value);
}

const QString timeoutKey = QStringLiteral("Timeout");
const QString triesKey = QStringLiteral("Tries");

// Read back as its default when the key is not in the file: no value read from a line can hold
// a line break.
const QString absent = QStringLiteral("\n");
} // namespace

QString SettingsFileName()
{
    return platform::ToolSettingsFiles().own;
}

void LoadModbusParams()
{
    const QStringList values = platform::ReadToolSettings(
        { { QStringLiteral("Port"), QStringLiteral("Name"), QStringLiteral("COM1") },
          { QStringLiteral("Port"), QStringLiteral("Baud"), QString() },
          { QStringLiteral("Port"), QStringLiteral("Parity"), QString() },
          { QStringLiteral("Station"), QStringLiteral("Address"), QString() },
          { QStringLiteral("Alpha"), QStringLiteral("Alpha"), QStringLiteral("A") },
          { QStringLiteral("Port"), timeoutKey, QString() },
          { QStringLiteral("Port"), triesKey, QString() } });
    ModbusParams.PortName = values[0];
    ModbusParams.Baud = integer(values[1], 19200);
    // Parity keeps only its low byte, as the module's field is one byte wide.
    ModbusParams.Parity = quint8(integer(values[2], 2));
    ModbusParams.Station = stationAddress(values[3]);
    ModbusParams.Alpha = values[4];
    ModbusParams.Timeout = withinRange(values[5], MinTimeout, MaxTimeout, DefaultTimeout);
    ModbusParams.TryCount = withinRange(values[6], MinTryCount, MaxTryCount, DefaultTryCount);
    ModbusParams.RestartDelay = 3000;
}

void SaveModbusParams()
{
    QList<platform::ProfileValue> values {
        { QStringLiteral("Port"), QStringLiteral("Name"), ModbusParams.PortName },
        { QStringLiteral("Port"), QStringLiteral("Baud"), QString::number(ModbusParams.Baud) },
        { QStringLiteral("Port"), QStringLiteral("Parity"), QString::number(ModbusParams.Parity) },
        { QStringLiteral("Station"), QStringLiteral("Address"),
          QString::number(ModbusParams.Station) }
    };
    // The link timing is written only once it differs from the defaults; from then on it is
    // kept up to date, so going back to a default is saved too. A file of a user who never
    // changed it keeps the four keys alone.
    const QStringList stored
        = platform::ReadToolSettings({ { QStringLiteral("Port"), timeoutKey, absent },
                                       { QStringLiteral("Port"), triesKey, absent } });
    if (ModbusParams.Timeout != DefaultTimeout || stored[0] != absent)
        values.append(
            { QStringLiteral("Port"), timeoutKey, QString::number(ModbusParams.Timeout) });
    if (ModbusParams.TryCount != DefaultTryCount || stored[1] != absent)
        values.append({ QStringLiteral("Port"), triesKey, QString::number(ModbusParams.TryCount) });
    // One replace for all keys: a crash leaves the old set or the new one, never a mix.
    platform::WriteToolSettings(values);
}
