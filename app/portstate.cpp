// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/portstate.h"

#include "link/modbusparams.h"
#include "link/networkport.h"

namespace {
// The trailing space lets the port name follow directly. Closed, and any value that matches no
// case, falls through to "Закрыт ".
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
    // Two spaces part the port name from the rest. Baud and parity are added only for a serial
    // port name, so a network port line goes straight from its name to "Адрес".
    QString text = stateWord(state) + ModbusParams.PortName + QStringLiteral("  ");
    // A gateway keeps the line's speed and parity itself: ours would mean nothing there.
    if (!IsNetworkPortName(ModbusParams.PortName))
        text += QString::number(ModbusParams.Baud) + QStringLiteral(" бод ")
            + ParityName(ModbusParams.Parity) + u' ';
    text += QStringLiteral("Адрес ") + QString::number(ModbusParams.Station);
    // Time-out and try count show only when they differ from their defaults, e.g. a time-out of
    // 2000 adds "  Ответ 2000 мс".
    if (ModbusParams.Timeout != DefaultTimeout)
        text += QStringLiteral("  Ответ %1 мс").arg(ModbusParams.Timeout);
    if (ModbusParams.TryCount != DefaultTryCount)
        text += QStringLiteral("  Попыток %1").arg(ModbusParams.TryCount);
    return text;
}
