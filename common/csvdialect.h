// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// How the tool's CSV files (the recorder, the calibration journal, the traffic journal and
// vk280ctl watch) are laid out. The default is for the spreadsheets of the engineers'
// Russian-language desktops, which open a file with a double click and ask nothing: fields
// separated by ";", a decimal comma, UTF-8 with a byte order mark (without it a spreadsheet
// reads a Cyrillic header in the desktop's single-byte code page), Russian column names. The
// RFC 4180 dialect is for scripts and other tools: ",", a decimal point, no byte order mark and
// the columns' English machine names. Both give local time in ISO order.
struct CsvDialect
{
    QChar separator;
    QChar decimalPoint;
    bool byteOrderMark;
    bool russianHeader;

    // What a file starts with: the byte order mark or nothing.
    QByteArray fileStart() const;

    // The fields joined by the separator. A field holding the separator, a quote or a line break
    // (a port or a person's name as typed) is quoted, its quotes doubled.
    QString join(const QStringList &fields) const;

    // The header: the Russian column names or the English ones, as the dialect has it.
    QString header(const QStringList &russian, const QStringList &english) const;

    // A number with the given count of decimals: -3,933295 or -3.933295.
    QString decimal(double value, int decimals) const;
};

inline constexpr CsvDialect SpreadsheetCsv { u';', u',', true, true };
inline constexpr CsvDialect Rfc4180Csv { u',', u'.', false, false };

// The dialect by its name in the settings file and on the command line: "spreadsheet" or
// "rfc4180" (letter case aside); nothing for any other name.
std::optional<CsvDialect> CsvDialectNamed(const QString &name);

// The dialect the settings file chooses ([CSV] Dialect); the spreadsheet's when the key is
// missing or names no dialect.
CsvDialect ToolCsvDialect();

// The byte order mark and the joins of the default dialect, for the writers that take no other.
extern const QByteArray CsvByteOrderMark;
inline constexpr QChar CsvSeparator = SpreadsheetCsv.separator;
QString CsvJoin(const QStringList &fields, const CsvDialect &dialect = SpreadsheetCsv);
QString CsvDecimal(double value, int decimals, const CsvDialect &dialect = SpreadsheetCsv);

// Local time without a zone offset, as the engineer's clock shows it: 2026-12-06T14:05:09,
// with milliseconds (.123) when asked for.
QString CsvLocalTime(const QDateTime &time, bool milliseconds = false);
