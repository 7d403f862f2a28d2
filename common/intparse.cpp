// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/intparse.h"

#include "common/exception.h"

namespace {
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    // A digit at or above the base, such as 'a' in base 10, counts as no digit.
    return value < base ? value : -1;
}

// Digits up to the end of the text; empty or any other character is not a number.
std::optional<quint64> readDigits(QStringView digits, int base, quint64 limit)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        const int d = digitValue(c, base);
        if (d < 0)
            return std::nullopt;
        // The limit is checked after every digit, and limits are at most 32 bits, so value times
        // 16 plus 15 stays far inside 64 bits and cannot wrap before it is caught.
        value = value * quint64(base) + quint64(d);
        if (value > limit)
            return std::nullopt;
    }
    return value;
}
} // namespace

std::optional<qint32> IntParse(QStringView text)
{
    // Only spaces are skipped, not tabs; a trailing blank makes the text invalid, as readDigits
    // takes everything to the end.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    QStringView rest = text.mid(i);

    qsizetype hexPrefix = 0;
    if (rest.startsWith(u'$') || rest.startsWith(u'x') || rest.startsWith(u'X'))
        hexPrefix = 1;
    else if (rest.startsWith(u"0x") || rest.startsWith(u"0X"))
        hexPrefix = 2;
    if (hexPrefix > 0) {
        // Up to 0xFFFFFFFF is taken and read as two's complement: "$FFFFFFFF" gives -1. A sign
        // before a hex prefix fails, since "$" is no decimal digit, and "0x" alone fails as empty.
        const auto value = readDigits(rest.mid(hexPrefix), 16, 0xFFFFFFFFull);
        if (!value)
            return std::nullopt;
        return qint32(quint32(*value));
    }

    bool negative = false;
    if (rest.startsWith(u'-') || rest.startsWith(u'+')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    // A negative magnitude may reach 2147483648, so "-2147483648" is accepted; the negation runs
    // in 64 bits so it cannot overflow before narrowing.
    const auto magnitude = readDigits(rest, 10, negative ? 2147483648ull : 2147483647ull);
    if (!magnitude)
        return std::nullopt;
    return negative ? qint32(-qint64(*magnitude)) : qint32(*magnitude);
}

qint32 StrToInt(const QString &text)
{
    if (const auto value = IntParse(text))
        return *value;
    // The text is quoted as given, leading blanks included.
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}
