#include "link/hartdecode.h"

#include "link/hartunits.h"

#include <QStringList>

#include <bit>
#include <cmath>

namespace {

constexpr quint16 NoAnswer = 0xFFFF;
// A first status byte with the top bit set reports a communication error, not a response code.
constexpr quint8 CommunicationErrorBit = 0x80;

QString none(const QString &reason)
{
    return QStringLiteral("нет расшифровки: ") + reason;
}

QString hex(quint32 value, int digits)
{
    return QStringLiteral("0x") + QString::number(value, 16).rightJustified(digits, u'0').toUpper();
}

QString quantity(std::span<const quint8> unitAndFloat)
{
    const QString unit = HartUnitName(unitAndFloat[0]);
    const QString value = HartFloatText(HartFloat(unitAndFloat.subspan<1, 4>()));
    return unit.isEmpty() ? value : value + u' ' + unit;
}

QString quoted(const QString &text)
{
    QString trimmed = text;
    while (trimmed.endsWith(u' '))
        trimmed.chop(1);
    return u'«' + trimmed + u'»';
}

QString identity(std::span<const quint8> d)
{
    const quint32 deviceId = quint32(d[9]) << 16 | quint32(d[10]) << 8 | d[11];
    QStringList parts;
    parts << QStringLiteral("ID устройства %1 (%2)").arg(hex(deviceId, 6)).arg(deviceId);
    // From revision 6 on, bytes 1 and 2 are one expanded device type.
    if (d[4] >= 6)
        parts << QStringLiteral("тип %1").arg(hex(quint32(d[1]) << 8 | d[2], 4));
    else
        parts << QStringLiteral("изготовитель %1, тип %2").arg(hex(d[1], 2), hex(d[2], 2));
    parts << QStringLiteral("преамбул %1").arg(d[3]);
    parts << QStringLiteral("ревизии: команд %1, устройства %2, ПО %3, аппаратная %4")
                 .arg(d[4])
                 .arg(d[5])
                 .arg(d[6])
                 .arg(d[7] >> 3);
    return parts.join(QStringLiteral("; "));
}

QString variables(std::span<const quint8> d)
{
    static const QStringView names[] = { u"ПП", u"ВП", u"ТП", u"ЧП" };
    QStringList parts;
    parts << QStringLiteral("ток %1 мА").arg(HartFloatText(HartFloat(d.first<4>())));
    for (std::size_t i = 0; 4 + 5 * (i + 1) <= d.size() && i < std::size(names); ++i)
        parts << names[i].toString() + u' ' + quantity(d.subspan(4 + 5 * i, 5));
    return parts.join(QStringLiteral("; "));
}

QString tagDescriptorDate(std::span<const quint8> d)
{
    const QString date = QStringLiteral("%1.%2.%3")
                             .arg(d[18], 2, 10, QChar(u'0'))
                             .arg(d[19], 2, 10, QChar(u'0'))
                             .arg(1900 + d[20]);
    return QStringLiteral("тег %1; дескриптор %2; дата %3")
        .arg(quoted(UnpackHartAscii(d.first(6))), quoted(UnpackHartAscii(d.subspan(6, 12))), date);
}

// The bytes each command's reply needs before it can be read.
std::optional<std::size_t> neededBytes(quint8 command)
{
    switch (command) {
    case 0:
        return 12;
    case 1:
        return 5;
    case 2:
        return 8;
    case 3:
        return 9;
    case 12:
        return 24;
    case 13:
        return 21;
    default:
        return std::nullopt;
    }
}

QString responseCodeText(quint8 code)
{
    switch (code) {
    case 2:
        return QStringLiteral("неверный выбор");
    case 5:
        return QStringLiteral("мало байт данных в запросе");
    case 6:
        return QStringLiteral("ошибка команды в устройстве");
    case 7:
        return QStringLiteral("режим защиты от записи");
    case 16:
        return QStringLiteral("доступ ограничен");
    case 32:
        return QStringLiteral("устройство занято");
    case 64:
        return QStringLiteral("команда не реализована");
    default:
        return QString();
    }
}

} // namespace

float HartFloat(std::span<const quint8, 4> bytes)
{
    const quint32 bits
        = quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
    return std::bit_cast<float>(bits);
}

QString HartFloatText(float value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    return QString::number(double(value), 'g', 7);
}

QString UnpackHartAscii(std::span<const quint8> bytes)
{
    QString text;
    for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
        const quint32 group = quint32(bytes[i]) << 16 | quint32(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) {
            const quint8 code = (group >> shift) & 0x3F;
            // Codes 0..31 stand for '@'..'_', codes 32..63 for ' '..'?'.
            text += QChar(code < 0x20 ? code | 0x40 : code);
        }
    }
    return text;
}

QString DecodeHartReply(std::optional<quint8> command, std::span<const quint8> data, quint16 status)
{
    if (!command)
        return none(QStringLiteral("команда в этом сеансе не отправлялась"));
    if (status == NoAnswer)
        return none(QStringLiteral("устройство не ответило"));
    const quint8 responseCode = quint8(status);
    if (responseCode & CommunicationErrorBit)
        return none(QStringLiteral("ошибка связи (%1)").arg(hex(responseCode, 2)));
    const std::optional<std::size_t> needed = neededBytes(*command);
    if (!needed)
        return none(
            QStringLiteral("команда %1 не из универсальных 0, 1, 2, 3, 12, 13").arg(*command));
    if (data.size() < *needed) {
        if (responseCode != 0) {
            const QString meaning = responseCodeText(responseCode);
            return none(QStringLiteral("код ответа %1").arg(responseCode)
                        + (meaning.isEmpty() ? QString() : QStringLiteral(" (") + meaning + u')'));
        }
        return none(QStringLiteral("в ответе %1 байт, нужно %2").arg(data.size()).arg(*needed));
    }
    switch (*command) {
    case 0:
        return identity(data);
    case 1:
        return QStringLiteral("ПП ") + quantity(data.first(5));
    case 2:
        return QStringLiteral("ток %1 мА; %2 % диапазона")
            .arg(HartFloatText(HartFloat(data.first<4>())),
                 HartFloatText(HartFloat(data.subspan<4, 4>())));
    case 3:
        return variables(data);
    case 12:
        return QStringLiteral("сообщение ") + quoted(UnpackHartAscii(data.first(24)));
    default:
        return tagDescriptorDate(data);
    }
}
