#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The CSV files the tool writes are laid out for the spreadsheets of the engineers'
// Russian-language desktops, which open them with a double click and ask nothing: fields
// separated by ";", a decimal comma, UTF-8 with a byte order mark (without it a spreadsheet
// reads a Cyrillic header in the desktop's single-byte code page), local time in ISO order.
extern const QByteArray CsvByteOrderMark;
inline constexpr QChar CsvSeparator = u';';

// The fields joined by the separator. A field holding the separator, a quote or a line break
// (a port or a person's name as typed) is quoted, its quotes doubled.
QString CsvJoin(const QStringList &fields);

// A number with the given count of decimals and a decimal comma: -3,933295.
QString CsvDecimal(double value, int decimals);

// Local time without a zone offset, as the engineer's clock shows it: 2026-12-06T14:05:09,
// with milliseconds (.123) when asked for.
QString CsvLocalTime(const QDateTime &time, bool milliseconds = false);
