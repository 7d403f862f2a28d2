#include "app/portstate.h"

#include "link/modbusparams.h"

QString PortStateText(bool open)
{
    return (open ? QStringLiteral("Открыт ") : QStringLiteral("Закрыт ")) + ModbusParams.PortName
        + QStringLiteral("  ") + QString::number(ModbusParams.Baud) + QStringLiteral(" бод ")
        + ParityName(ModbusParams.Parity) + QStringLiteral(" Адрес ")
        + QString::number(ModbusParams.Station);
}
