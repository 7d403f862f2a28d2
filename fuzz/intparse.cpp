// SPDX-License-Identifier: GPL-3.0-or-later
// IntParse against a plain reading of its grammar, StrToInt against IntParse, and every number
// written back in either notation read back unchanged. The input is taken as UTF-8 text.
#include "fuzz/check.h"

#include "common/exception.h"
#include "common/intparse.h"

#include <QString>

#include <cstring>
#include <optional>

namespace {

bool allOf(QStringView text, const char *allowed)
{
    for (QChar c : text) {
        if (c.unicode() == 0 || c.unicode() > 0x7F || !std::strchr(allowed, char(c.unicode())))
            return false;
    }
    return !text.isEmpty();
}

// Blanks, then a sign and decimal digits in the signed 32-bit range, or a hexadecimal prefix and
// digits within 32 bits, read as two's complement. The values come from Qt's own conversion.
std::optional<qint32> reference(QStringView text)
{
    while (text.startsWith(u' '))
        text = text.mid(1);
    qsizetype prefix = 0;
    if (text.startsWith(u"0x") || text.startsWith(u"0X"))
        prefix = 2;
    else if (text.startsWith(u'$') || text.startsWith(u'x') || text.startsWith(u'X'))
        prefix = 1;
    bool ok = false;
    if (prefix > 0) {
        const QStringView digits = text.mid(prefix);
        if (!allOf(digits, "0123456789abcdefABCDEF"))
            return std::nullopt;
        const qulonglong value = digits.toULongLong(&ok, 16);
        if (!ok || value > 0xFFFFFFFFull)
            return std::nullopt;
        return qint32(quint32(value));
    }
    const QStringView digits = text.startsWith(u'-') || text.startsWith(u'+') ? text.mid(1) : text;
    if (!allOf(digits, "0123456789"))
        return std::nullopt;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok || value < -2147483648LL || value > 2147483647LL)
        return std::nullopt;
    return qint32(value);
}

void checkWrittenBack(qint32 value)
{
    FUZZ_CHECK(IntParse(QString::number(value)) == value);
    FUZZ_CHECK(IntParse(QStringLiteral("  +%1").arg(value))
               == (value < 0 ? std::nullopt : std::optional(value)));
    const QString hex = QString::number(quint32(value), 16);
    FUZZ_CHECK(IntParse(u'$' + hex.toUpper()) == value);
    FUZZ_CHECK(IntParse(QStringLiteral(" 0x") + hex) == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<qint32> parsed = IntParse(text);
    FUZZ_CHECK(parsed == reference(text));

    std::optional<qint32> converted;
    try {
        converted = StrToInt(text);
    } catch (const EConvertError &error) {
        FUZZ_CHECK(error.message()
                   == QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    FUZZ_CHECK(converted == parsed);

    if (parsed)
        checkWrittenBack(*parsed);
    if (size >= sizeof(qint32)) {
        qint32 raw;
        std::memcpy(&raw, data, sizeof raw);
        checkWrittenBack(raw);
    }
    return 0;
}
