#include "app/settings.h"

#include "common/intparse.h"
#include "link/modbusparams.h"
#include "platform/executable.h"
#include "platform/profile.h"

#include <QFileInfo>

namespace {
qint32 readInteger(const QString &file, const QString &section, const QString &key,
                   qint32 defaultValue)
{
    const QString text = platform::ReadProfileString(file, section, key, QString());
    return IntParse(text).value_or(defaultValue);
}
} // namespace

QString SettingsFileName()
{
    const QFileInfo executable(platform::ExecutablePath());
    return executable.absolutePath() + u'/' + executable.completeBaseName()
        + QStringLiteral(".ini");
}

void LoadModbusParams()
{
    const QString file = SettingsFileName();
    ModbusParams.PortName = platform::ReadProfileString(
        file, QStringLiteral("Port"), QStringLiteral("Name"), QStringLiteral("COM1"));
    ModbusParams.Baud = readInteger(file, QStringLiteral("Port"), QStringLiteral("Baud"), 19200);
    // Parity and address keep only their low byte, as the module's fields are one byte wide.
    ModbusParams.Parity
        = quint8(readInteger(file, QStringLiteral("Port"), QStringLiteral("Parity"), 2));
    ModbusParams.Station
        = quint8(readInteger(file, QStringLiteral("Station"), QStringLiteral("Address"), 1));
    ModbusParams.Alpha = platform::ReadProfileString(file, QStringLiteral("Alpha"),
                                                     QStringLiteral("Alpha"), QStringLiteral("A"));
    ModbusParams.TryCount = 3;
    ModbusParams.Timeout = 500;
    ModbusParams.RestartDelay = 3000;
}

void SaveModbusParams()
{
    const QString file = SettingsFileName();
    platform::WriteProfileString(file, QStringLiteral("Port"), QStringLiteral("Name"),
                                 ModbusParams.PortName);
    platform::WriteProfileString(file, QStringLiteral("Port"), QStringLiteral("Baud"),
                                 QString::number(ModbusParams.Baud));
    platform::WriteProfileString(file, QStringLiteral("Port"), QStringLiteral("Parity"),
                                 QString::number(ModbusParams.Parity));
    platform::WriteProfileString(file, QStringLiteral("Station"), QStringLiteral("Address"),
                                 QString::number(ModbusParams.Station));
}
