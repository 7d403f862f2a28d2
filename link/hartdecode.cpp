// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/hartdecode.h"

#include "common/decimalcomma.h"
#include "link/hartstatus.h"
#include "link/hartunits.h"

#include <QStringList>

#include <bit>
#include <cmath>
#include <utility>

namespace {

// Every refusal in this file goes through this prefix, the form the header promises for a reply
// without meaning.
QString none(const QString &reason)
{
    return QStringLiteral("нет расшифровки: ") + reason;
}

QString hex(quint32 value, int digits)
{
    // The width only pads and never cuts: hex(0x1A2B, 6) gives "0x001A2B", and a wider value stays
    // whole.
    return QStringLiteral("0x") + QString::number(value, 16).rightJustified(digits, u'0').toUpper();
}

QString quantity(std::span<const quint8> unitAndFloat)
{
    // Byte 0 is the unit code and bytes 1..4 the float; when HartUnitName gives an empty name, the
    // value stands alone.
    const QString unit = HartUnitName(unitAndFloat[0]);
    const QString value = HartFloatText(HartFloat(unitAndFloat.subspan<1, 4>()));
    return unit.isEmpty() ? value : value + u' ' + unit;
}

QString quoted(const QString &text)
{
    QString trimmed = text;
    // Only trailing blanks are chopped, because UnpackHartAscii keeps them; leading blanks stay.
    while (trimmed.endsWith(u' '))
        trimmed.chop(1);
    return u'«' + trimmed + u'»';
}

QString hexAndDecimal(quint32 value, int digits)
{
    return QStringLiteral("%1 (%2)").arg(hex(value, digits)).arg(value);
}

quint16 word(std::span<const quint8> d, std::size_t at)
{
    // Big-endian: bytes 0x12 and 0x34 give 0x1234; the caller has already checked that at + 1 is
    // inside d.
    return quint16(d[at] << 8 | d[at + 1]);
}

QString extendedStatus(quint8 status)
{
    // Only these six bits have words; any other bit is ignored, so a byte with none of them reads
    // "нет".
    static const std::pair<quint8, QStringView> bits[] = {
        { 0x01, u"требуется обслуживание" }, { 0x02, u"тревога переменной устройства" },
        { 0x04, u"критическое питание" },    { 0x08, u"отказ" },
        { 0x10, u"вне спецификации" },       { 0x20, u"проверка функций" },
    };
    QStringList set;
    for (const auto &[mask, text] : bits)
        if (status & mask)
            set << text.toString();
    return set.isEmpty() ? QStringLiteral("нет") : set.join(QStringLiteral(", "));
}

// Bytes 0..11 are the same in every revision; from revision 6 on bytes 1 and 2 are one expanded
// device type and the reply goes on with the fields after byte 11, each shown when the reply
// holds it (revision 7 adds the manufacturer, the distributor and the profile).
QString identity(std::span<const quint8> d)
{
    // Bytes 9, 10 and 11 form the 24-bit ID, most significant first.
    const quint32 deviceId = quint32(d[9]) << 16 | quint32(d[10]) << 8 | d[11];
    const quint8 revision = d[4];
    QStringList parts;
    parts << QStringLiteral("ID устройства %1").arg(hexAndDecimal(deviceId, 6));
    // The revision 7 form needs bytes 17..18 for the manufacturer; a shorter revision 7 reply
    // falls to the revision 6 form, which shows the type only.
    if (revision >= 7 && d.size() >= 19)
        parts << QStringLiteral("изготовитель %1, тип %2")
                     .arg(hexAndDecimal(word(d, 17), 4), hexAndDecimal(word(d, 1), 4));
    else if (revision >= 6)
        parts << QStringLiteral("тип %1").arg(hexAndDecimal(word(d, 1), 4));
    else
        parts << QStringLiteral("изготовитель %1, тип %2")
                     .arg(hexAndDecimal(d[1], 2), hexAndDecimal(d[2], 2));
    parts << QStringLiteral("преамбул %1").arg(d[3]);
    // The hardware revision is the top five bits of byte 7; its three low bits are not shown.
    parts << QStringLiteral("ревизии: команд %1, устройства %2, ПО %3, аппаратная %4")
                 .arg(revision)
                 .arg(d[5])
                 .arg(d[6])
                 .arg(d[7] >> 3);
    if (revision >= 6) {
        // Each later field is shown only when the reply reaches its last byte, so a 12-byte reply,
        // the least HartReplyBytesNeeded accepts, shows none of them.
        if (d.size() >= 13)
            parts << QStringLiteral("преамбул ответа %1").arg(d[12]);
        if (d.size() >= 14)
            parts << QStringLiteral("переменных устройства %1").arg(d[13]);
        if (d.size() >= 16)
            parts << QStringLiteral("изменений конфигурации %1").arg(word(d, 14));
        if (d.size() >= 17)
            parts << QStringLiteral("расширенный статус: %1").arg(extendedStatus(d[16]));
    }
    if (revision >= 7) {
        if (d.size() >= 21)
            parts << QStringLiteral("дистрибьютор %1").arg(hexAndDecimal(word(d, 19), 4));
        if (d.size() >= 22)
            parts << QStringLiteral("профиль %1").arg(d[21]);
    }
    return parts.join(QStringLiteral("; "));
}

QString variables(std::span<const quint8> d)
{
    static const QStringView names[] = { u"ПП", u"ВП", u"ТП", u"ЧП" };
    QStringList parts;
    parts << QStringLiteral("ток %1 мА").arg(HartFloatText(HartFloat(d.first<4>())));
    // Only whole 5-byte groups after the 4-byte current are shown, at most four: a 9-byte reply
    // shows ПП, a 14-byte one ПП and ВП, and a partial group is dropped.
    for (std::size_t i = 0; 4 + 5 * (i + 1) <= d.size() && i < std::size(names); ++i)
        parts << names[i].toString() + u' ' + quantity(d.subspan(4 + 5 * i, 5));
    return parts.join(QStringLiteral("; "));
}

QString tagDescriptorDate(std::span<const quint8> d)
{
    // Byte 18 and byte 19 are padded to two digits, and byte 20 is added to 1900 for the third
    // field.
    const QString date = QStringLiteral("%1.%2.%3")
                             .arg(d[18], 2, 10, QChar(u'0'))
                             .arg(d[19], 2, 10, QChar(u'0'))
                             .arg(1900 + d[20]);
    return QStringLiteral("тег %1; дескриптор %2; дата %3")
        .arg(quoted(UnpackHartAscii(d.first(6))), quoted(UnpackHartAscii(d.subspan(6, 12))), date);
}

} // namespace

std::optional<std::size_t> HartReplyBytesNeeded(quint8 command)
{
    // Each length is the least the matching decoder reads: command 0 reads up to byte 11, command
    // 3 the current and one group, command 13 up to byte 20.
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

namespace {

QString decodeData(quint8 command, std::span<const quint8> data)
{
    const std::optional<std::size_t> needed = HartReplyBytesNeeded(command);
    if (!needed)
        return none(
            QStringLiteral("команда %1 не из универсальных 0, 1, 2, 3, 12, 13").arg(command));
    // Only a short reply is refused; a longer one is decoded, and its extra bytes are either read
    // where the decoder allows or ignored.
    if (data.size() < *needed)
        return none(QStringLiteral("в ответе %1 байт, нужно %2").arg(data.size()).arg(*needed));
    switch (command) {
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
    // Only command 13 gets here, because HartReplyBytesNeeded has already turned away every other
    // command.
    default:
        return tagDescriptorDate(data);
    }
}

} // namespace

float HartFloat(std::span<const quint8, 4> bytes)
{
    // For example, bytes 3F 80 00 00 give 1.0.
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
    // The 'g' form with 7 significant digits rounds 1234567.8 to 1234568 and moves to exponent
    // form for larger magnitudes.
    return DecimalComma(QString::number(double(value), 'g', 7));
}

QString UnpackHartAscii(std::span<const quint8> bytes)
{
    QString text;
    // Only whole 3-byte groups are read, so 24 bytes give 32 characters and 1 or 2 trailing bytes
    // are dropped.
    for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
        const quint32 group = quint32(bytes[i]) << 16 | quint32(bytes[i + 1]) << 8 | bytes[i + 2];
        // Shifts 18, 12, 6 and 0 take the four 6-bit codes, with the first character coming from
        // the top bits.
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
    // ClassifyHartStatus tests for 0xFFFF before it looks at the low byte, so no answer wins over
    // any bits.
    const HartOutcome outcome = ClassifyHartStatus(status);
    const quint8 responseCode = quint8(status);
    if (outcome == HartOutcome::NoAnswer)
        return none(QStringLiteral("устройство не ответило"));
    // After a communication error the slave's second byte says nothing about the device.
    if (outcome == HartOutcome::CommunicationError)
        return none(QStringLiteral("устройство не приняло запрос, ошибка связи: ")
                    + HartCommunicationErrorText(responseCode));
    // The high byte is read only after no answer and communication errors are ruled out; an empty
    // text adds no suffix.
    const QString deviceStatus = HartDeviceStatusText(quint8(status >> 8));
    const QString statusSuffix = deviceStatus.isEmpty()
        ? QString()
        : QStringLiteral("; статус устройства: ") + deviceStatus;
    // An error reply's data is never decoded, yet its device status is still appended.
    if (outcome == HartOutcome::Error)
        return none(QStringLiteral("устройство не выполнило команду, ")
                    + HartResponseCodeText(responseCode, *command))
            + statusSuffix;
    const QString warning = outcome == HartOutcome::Warning
        ? QStringLiteral("; предупреждение: ") + HartResponseCodeText(responseCode, *command)
        : QString();
    // Success and Warning both decode the data; only Warning adds the code's text between the
    // meaning and the status.
    return decodeData(*command, data) + warning + statusSuffix;
}
