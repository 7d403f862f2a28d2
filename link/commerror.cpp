// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/commerror.h"

#include "kalvex/kalvex.h"
#include "link/linklibrary.h"
#include "link/modbusparams.h"
#include "link/networkport.h"

#include <QFile>

// The link layer's codes must equal the library's, because codes returned by the library are
// compared against both names.
static_assert(LinkNoAnswer == KALVEX_NO_ANSWER);
static_assert(LinkCrcError == KALVEX_CRC_ERROR);

namespace {
// These are the codes LinkErrorText treats as unknown: zero and below, 9..13, and anything above
// the CRC-error code.
bool isUnknownCode(qint32 code)
{
    return code <= 0 || (code >= 9 && code <= 13) || code > KALVEX_CRC_ERROR;
}

QString firstLine(qint32 code)
{
    switch (code) {
    case KALVEX_NO_ANSWER:
        return QStringLiteral("Нет ответа!");
    case KALVEX_UNSUPPORTED_FUNCTION:
        return QStringLiteral("Функция не поддерживается библиотекой!");
    case KALVEX_BUFFER_TOO_SMALL:
        return QStringLiteral("Не хватает буфера данных!");
    case KALVEX_CRC_ERROR:
        return QStringLiteral("Ошибка CRC!");
    default:
        break;
    }
    // Exception codes index the table from 1, so code 2 gives entry 1. A code past the table's end
    // gets the generic unknown-error text.
    if (code >= 1 && code <= qint32(ModbusExceptionTexts.size()))
        return ModbusExceptionTexts[code - 1].toString();
    return QStringLiteral("Неизвестная ошибка связи!");
}

// The second line of the library's own codes beyond the ones every link library shares.
QString secondLine(qint32 code)
{
    // A library that does not describe its failures gets no second line, and CommErrorText then
    // returns the first line alone.
    if (!LinkLibraryDescribesFailures())
        return {};
    switch (code) {
    case KALVEX_PORT_NOT_OPEN:
        return QStringLiteral("порт не открыт");
    case KALVEX_LINK_FAILURE:
        // A link failure is worded as a broken gateway connection or a disconnected device,
        // depending on the port name in force.
        return IsNetworkPortName(ModbusParams.PortName)
            ? QStringLiteral("соединение со шлюзом прервано")
            : QStringLiteral("устройство отключено");
    default:
        return {};
    }
}
} // namespace

QString CommErrorText(qint32 code)
{
    const QString second = secondLine(code);
    // The newline is added only when a second line exists, so a one-line text never ends in a
    // newline.
    return second.isEmpty() ? firstLine(code) : firstLine(code) + u'\n' + second;
}

QString LinkSettingsText()
{
    // A gateway shows only its name and station, since speed and parity do not apply to it.
    if (IsNetworkPortName(ModbusParams.PortName))
        return QStringLiteral("Шлюз %1, адрес %2")
            .arg(ModbusParams.PortName)
            .arg(ModbusParams.Station);
    return QStringLiteral("Порт %1, %2 бод, %3, адрес %4")
        .arg(ModbusParams.PortName)
        .arg(ModbusParams.Baud)
        .arg(ParityName(ModbusParams.Parity))
        .arg(ModbusParams.Station);
}

QString LinkErrorText(qint32 code)
{
    const QString text = CommErrorText(code);
    // The settings in force are appended for no answer and for unknown codes, so the user can
    // check port, speed and station. Other codes return the error text alone.
    if (code != KALVEX_NO_ANSWER && !isUnknownCode(code))
        return text;
    return text + u'\n' + LinkSettingsText();
}

QString LinkFailureText(const KalvexFailure &failure)
{
    // The device name is decoded as a file name, while the group and the OS message use the local
    // 8-bit encoding.
    const QString device = QFile::decodeName(failure.device);
    const QString group = QString::fromLocal8Bit(failure.group);
    switch (failure.reason) {
    case KALVEX_REASON_BAD_NAME:
        return QStringLiteral("Имя порта не называет устройство: нужно COM1…COM256 или путь к "
                              "устройству.");
    case KALVEX_REASON_BAD_SETTINGS:
        return QStringLiteral("Устройство %1 не принимает эти скорость и четность.").arg(device);
    case KALVEX_REASON_NO_DEVICE:
        return QStringLiteral("Устройство %1 не найдено: подключен ли адаптер?").arg(device);
    case KALVEX_REASON_NO_PERMISSION:
        // Without a group name the text is generic. With one, the single arg call fills both %2
        // occurrences with the group.
        if (group.isEmpty())
            return QStringLiteral("Нет доступа к %1: у пользователя нет прав на это устройство.")
                .arg(device);
        return QStringLiteral("Нет доступа к %1: пользователь не входит в группу %2, которой "
                              "принадлежит устройство (sudo usermod -aG %2 $USER, затем войти в "
                              "систему заново).")
            .arg(device, group);
    case KALVEX_REASON_BUSY:
        return QStringLiteral("Устройство %1 занято другой программой: закройте ее и повторите.")
            .arg(device);
    case KALVEX_REASON_NOT_SERIAL:
        return QStringLiteral("%1 — не последовательный порт.").arg(device);
    case KALVEX_REASON_HOST_NOT_FOUND:
        return QStringLiteral("Узел в %1 не найден: проверьте имя или адрес шлюза.").arg(device);
    case KALVEX_REASON_REFUSED:
        return QStringLiteral("Шлюз %1 отказал в соединении: на этом порту никто не слушает "
                              "(проверьте номер порта и что шлюз включен).")
            .arg(device);
    case KALVEX_REASON_UNREACHABLE:
        return QStringLiteral("Шлюз %1 недоступен: нет пути к его сети.").arg(device);
    case KALVEX_REASON_CONNECT_TIMEOUT:
        return QStringLiteral("Шлюз %1 не ответил на соединение вовремя: проверьте адрес и "
                              "связь.")
            .arg(device);
    case KALVEX_REASON_CONNECTION_LOST:
        return QStringLiteral("Соединение со шлюзом %1 прервано.").arg(device);
    default:
        break;
    }
    // Reasons not listed fall back to the OS message and error number, or to the number alone when
    // the message is empty.
    const QString message = QString::fromLocal8Bit(failure.osMessage);
    if (message.isEmpty())
        return QStringLiteral("Ошибка устройства %1 (код %2).").arg(device).arg(failure.osError);
    return QStringLiteral("Ошибка устройства %1: %2 (код %3).")
        .arg(device, message)
        .arg(failure.osError);
}
