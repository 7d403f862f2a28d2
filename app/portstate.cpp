#include "app/portstate.h"

#include "link/modbusparams.h"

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

QString PortStateText(bool open)
{
    return (open ? QStringLiteral("Открыт ") : QStringLiteral("Закрыт ")) + ModbusParams.PortName
        + QStringLiteral("  ") + QString::number(ModbusParams.Baud) + QStringLiteral(" бод ")
        + ParityName(ModbusParams.Parity) + QStringLiteral(" Адрес ")
        + QString::number(ModbusParams.Station);
}
