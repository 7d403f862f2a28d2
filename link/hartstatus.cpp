// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/hartstatus.h"

#include <QStringList>

#include <array>
#include <span>

namespace {

// Only the whole word 0xFFFF means no slave answered; it is tested before the low byte is looked
// at.
constexpr quint16 NoAnswer = 0xFFFF;
// When this bit of the response code is set, the other bits name communication errors, as listed
// in CommunicationErrorBits.
constexpr quint8 CommunicationErrorBit = 0x80;
constexpr quint8 UpdateFailure = 8;

struct Bit
{
    quint8 mask;
    QStringView text;
};

// Bits 0x01 and 0x04 have no words, so a code with only those set shows as bare hex.
constexpr std::array CommunicationErrorBits {
    Bit { 0x40, u"ошибка чётности" },
    Bit { 0x20, u"переполнение приёмника" },
    Bit { 0x10, u"ошибка кадра" },
    Bit { 0x08, u"ошибка контрольной суммы" },
    Bit { 0x02, u"переполнение буфера приёма" },
};

// All eight bits of the field device status byte have words.
constexpr std::array DeviceStatusBits {
    Bit { 0x80, u"неисправность устройства" },
    Bit { 0x40, u"конфигурация изменена" },
    Bit { 0x20, u"холодный старт" },
    Bit { 0x10, u"есть дополнительный статус" },
    Bit { 0x08, u"ток петли зафиксирован" },
    Bit { 0x04, u"ток петли в насыщении" },
    Bit { 0x02, u"непервичная переменная вне пределов" },
    Bit { 0x01, u"первичная переменная вне пределов" },
};

// Codes that mean the same for every command.
QStringView singleMeaning(quint8 code)
{
    // Any code not listed gives an empty view, so HartResponseCodeText goes on to its next rule.
    switch (code) {
    case 2:
        return u"неверный выбор";
    case 3:
        return u"параметр слишком велик";
    case 4:
        return u"параметр слишком мал";
    case 5:
        return u"мало байт данных в запросе";
    case 6:
        return u"ошибка команды в устройстве";
    case 7:
        return u"режим защиты от записи";
    case 16:
        return u"доступ ограничен";
    case 17:
        return u"неверный индекс переменной устройства";
    case 18:
        return u"неверный код единиц";
    case 19:
        return u"индекс переменной устройства недопустим";
    case 20:
        return u"неверный номер расширенной команды";
    case 21:
        return u"неверный номер платы ввода-вывода";
    case 22:
        return u"неверный номер канала";
    case 23:
        return u"ответ подчинённого устройства слишком длинный";
    case 32:
        return u"устройство занято";
    case 33:
        return u"запущен отложенный ответ";
    case 34:
        return u"отложенный ответ ещё выполняется";
    case 35:
        return u"отложенный ответ потерян";
    case 36:
        return u"конфликт отложенных ответов";
    case 60:
        return u"слишком много данных";
    case 61:
        return u"нет свободных буферов";
    case 62:
        return u"нет свободных буферов событий";
    case 63:
        return u"слишком низкий приоритет";
    case 64:
        return u"команда не реализована";
    default:
        return {};
    }
}

// The codes whose meaning each command defines for itself, and which of them only warn.
bool isWarning(quint8 code)
{
    // Every warning code here also lies in the ranges of isCommandSpecific: 8 and 14 in 8..15,
    // 24..27 in 24..31, and 96..111 in 65 and above.
    return code == 8 || code == 14 || (code >= 24 && code <= 27) || (code >= 96 && code <= 111);
}

bool isCommandSpecific(quint8 code)
{
    // Codes such as 1 or 37..59 match neither this nor singleMeaning and end as "код без
    // общепринятого значения".
    return (code >= 8 && code <= 15) || (code >= 24 && code <= 31) || code >= 65;
}

QString words(quint8 value, std::span<const Bit> bits)
{
    QStringList set;
    for (const Bit &bit : bits)
        if (value & bit.mask)
            set << bit.text.toString();
    return set.join(QStringLiteral(", "));
}

} // namespace

HartOutcome ClassifyHartStatus(quint16 status)
{
    if (status == NoAnswer)
        return HartOutcome::NoAnswer;
    const quint8 code = quint8(status);
    // This test comes first, so 0x88 is a communication error even though its low bits read as 8.
    if (code & CommunicationErrorBit)
        return HartOutcome::CommunicationError;
    // Only code 0 is a plain success; every other code is a warning or an error.
    if (code == 0)
        return HartOutcome::Success;
    // Code 1 and the reserved codes carry no public meaning: nothing proves the command was
    // carried out, so they count as errors.
    return isWarning(code) ? HartOutcome::Warning : HartOutcome::Error;
}

QString HartResponseCodeText(quint8 code, quint8 command)
{
    // Lookup order is general meaning, then code 8 for commands 1..3, then command-specific class,
    // then fallback: code 8 gives "значения не обновлены" for command 2 but "предупреждение, смысл
    // зависит от команды" for command 0.
    QString meaning = singleMeaning(code).toString();
    // The universal commands that read process values give code 8 one meaning.
    if (meaning.isEmpty() && code == UpdateFailure && command >= 1 && command <= 3)
        meaning = QStringLiteral("значения не обновлены");
    if (meaning.isEmpty() && isCommandSpecific(code))
        meaning = isWarning(code) ? QStringLiteral("предупреждение, смысл зависит от команды")
                                  : QStringLiteral("ошибка, смысл зависит от команды");
    if (meaning.isEmpty())
        meaning = QStringLiteral("код без общепринятого значения");
    // Code 5 gives, for example, "код ответа 5 — мало байт данных в запросе".
    return QStringLiteral("код ответа %1 — %2").arg(code).arg(meaning);
}

QString HartCommunicationErrorText(quint8 code)
{
    const QString set = words(code, CommunicationErrorBits);
    // For 0xC8 the words are "ошибка чётности, ошибка контрольной суммы", followed by "(0xC8)";
    // the top bit, which marks the error class, has no word of its own.
    const QString hex
        = QStringLiteral("0x") + QString::number(code, 16).rightJustified(2, u'0').toUpper();
    return set.isEmpty() ? hex : set + QStringLiteral(" (") + hex + u')';
}

QString HartDeviceStatusText(quint8 status)
{
    // With no bit set this gives an empty string, and DecodeHartReply then adds no status suffix.
    return words(status, DeviceStatusBits);
}
