// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/servicecodes.h"

namespace {
constexpr quint16 TypeCodeVK280 = 18;
constexpr int FirstYear = 2000;

// A number of one or two decimal digits, or -1.
int datePart(QStringView part)
{
    if (part.isEmpty() || part.size() > 2)
        return -1;
    int value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}
} // namespace

QString TypeText(quint16 typeCode)
{
    return typeCode == TypeCodeVK280 ? QStringLiteral("VK (7)280") : QStringLiteral("Неизвестен");
}

QString VersionText(quint16 word)
{
    return QString::asprintf("%02d.%02d", word >> 8, word & 0xFF);
}

NumberCode DecodeNumberCode(quint16 word)
{
    return { quint8(64 + (word >> 11)), quint16(word & 0x7FF) };
}

quint16 EncodeNumberCode(quint8 numberLetter, quint16 moduleNumber)
{
    return quint16(((numberLetter - 64) << 11) + moduleNumber);
}

std::optional<QDate> DecodeModuleDate(quint16 word)
{
    const int day = word & 0x1F;
    const int month = (word >> 6) & 0x0F;
    const int year = word >> 10;
    // Within 2001..2063 a year is a leap year exactly when its two digits divide by 4.
    const QDate date(FirstYear + year, month, day);
    if (year == 0 || !date.isValid())
        return std::nullopt;
    return date;
}

quint16 EncodeModuleDate(QDate date)
{
    return quint16(date.day() + 0x20 + (date.month() << 6) + ((date.year() % 100) << 10));
}

QString ModuleDateText(QDate date)
{
    return QString::asprintf("%02d.%02d.%02d", date.day(), date.month(), date.year() % 100);
}

namespace {
// A dd.mm.yy text as a date of 2000..2099, whatever the module can hold.
std::optional<QDate> parseDateText(QStringView text)
{
    const QList<QStringView> parts = text.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    // A masked date field may leave blanks around the day and the month; both year digits are
    // required.
    const int day = datePart(parts[0].trimmed());
    const int month = datePart(parts[1].trimmed());
    const int year = parts[2].size() == 2 ? datePart(parts[2]) : -1;
    if (day < 0 || month < 0 || year < 0)
        return std::nullopt;
    const QDate date(FirstYear + year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}
} // namespace

std::optional<QDate> ParseModuleDate(QStringView text)
{
    const std::optional<QDate> date = parseDateText(text);
    if (!date || date->year() < FirstStorableYear || date->year() > LastStorableYear)
        return std::nullopt;
    return date;
}

bool HasUnstorableYear(QStringView text)
{
    return parseDateText(text) && !ParseModuleDate(text);
}
