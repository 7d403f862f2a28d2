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
          { QStringLiteral("Alpha"), QStringLiteral("Alpha"), QStringLiteral("A") } });
    ModbusParams.PortName = values[0];
    ModbusParams.Baud = integer(values[1], 19200);
    // Parity keeps only its low byte, as the module's field is one byte wide.
    ModbusParams.Parity = quint8(integer(values[2], 2));
    ModbusParams.Station = stationAddress(values[3]);
    ModbusParams.Alpha = values[4];
    ModbusParams.TryCount = 3;
    ModbusParams.Timeout = 500;
    ModbusParams.RestartDelay = 3000;
}

void SaveModbusParams()
{
    // One replace for the four keys: a crash leaves the old set or the new one, never a mix.
    platform::WriteToolSettings(
        { { QStringLiteral("Port"), QStringLiteral("Name"), ModbusParams.PortName },
          { QStringLiteral("Port"), QStringLiteral("Baud"), QString::number(ModbusParams.Baud) },
          { QStringLiteral("Port"), QStringLiteral("Parity"),
            QString::number(ModbusParams.Parity) },
          { QStringLiteral("Station"), QStringLiteral("Address"),
            QString::number(ModbusParams.Station) } });
}
