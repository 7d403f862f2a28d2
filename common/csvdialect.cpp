// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/csvdialect.h"

#include "platform/settingsfile.h"

// The three UTF-8 bytes of the byte order mark; fileStart hands them out only for a dialect that
// asks for one.
const QByteArray CsvByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

QByteArray CsvDialect::fileStart() const
{
    return byteOrderMark ? CsvByteOrderMark : QByteArray();
}

QString CsvDialect::join(const QStringList &fields) const
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields) {
        // A field stays bare only when it holds nothing that would split it or end a record; a
        // lone quote also forces quoting, as doubling it is only valid inside quotes.
        if (!field.contains(separator) && !field.contains(u'"') && !field.contains(u'\n')
            && !field.contains(u'\r')) {
            quoted.append(field);
            continue;
        }
        QString text = field;
        // Quotes are doubled before the field is wrapped, so the field a"b is written as "a""b".
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        quoted.append(u'"' + text + u'"');
    }
    return quoted.join(separator);
}

QString CsvDialect::header(const QStringList &russian, const QStringList &english) const
{
    return join(russianHeader ? russian : english);
}

QString CsvDialect::decimal(double value, int decimals) const
{
    // QString::number with 'f' writes a point whatever the locale, and the one point is swapped
    // for the dialect's: -3.9332951 with 6 decimals gives -3.933295, or -3,933295 in the
    // spreadsheet dialect.
    return QString::number(value, 'f', decimals).replace(u'.', decimalPoint);
}

std::optional<CsvDialect> CsvDialectNamed(const QString &name)
{
    // Blanks around the name and letter case are ignored, so " RFC4180 " still names the RFC 4180
    // dialect.
    const QString key = name.trimmed().toLower();
    if (key == QStringLiteral("spreadsheet"))
        return SpreadsheetCsv;
    if (key == QStringLiteral("rfc4180"))
        return Rfc4180Csv;
    return std::nullopt;
}

CsvDialect ToolCsvDialect()
{
    const QStringList values = platform::ReadToolSettings(
        { { QStringLiteral("CSV"), QStringLiteral("Dialect"), QString() } });
    // Any value CsvDialectNamed does not know, an empty one included, falls back to the
    // spreadsheet dialect.
    return CsvDialectNamed(values[0]).value_or(SpreadsheetCsv);
}

QString CsvJoin(const QStringList &fields, const CsvDialect &dialect)
{
    return dialect.join(fields);
}

QString CsvDecimal(double value, int decimals, const CsvDialect &dialect)
{
    return dialect.decimal(value, decimals);
}

QString CsvLocalTime(const QDateTime &time, bool milliseconds)
{
    // No zone is written, so the text is the time as `time` holds it; milliseconds come as three
    // digits after a point.
    return time.toString(milliseconds ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                      : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}
