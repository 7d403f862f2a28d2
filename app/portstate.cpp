#include "app/portstate.h"

#include "link/modbusparams.h"

namespace {
QString stateWord(PortState state)
{
    switch (state) {
    case PortState::Open:
        return QStringLiteral("Открыт ");
    case PortState::DeviceGone:
        return QStringLiteral("Нет устройства ");
    case PortState::Closed:
        break;
    }
    return QStringLiteral("Закрыт ");
}
} // namespace

QString PortStateText(PortState state)
{
    return stateWord(state) + ModbusParams.PortName + QStringLiteral("  ")
        + QString::number(ModbusParams.Baud) + QStringLiteral(" бод ")
        + ParityName(ModbusParams.Parity) + QStringLiteral(" Адрес ")
        + QString::number(ModbusParams.Station);
}
