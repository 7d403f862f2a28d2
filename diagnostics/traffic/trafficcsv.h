// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/csvdialect.h"

#include <QString>

class TrafficLog;
struct TrafficRecord;

// The saved journal, in one of the tool's CSV dialects: one header line, then one line per
// record kept, oldest first, its time local to the millisecond, the bytes on the wire last in
// hexadecimal (empty when the library did not hand them over).
QString TrafficCsvHeader(const CsvDialect &dialect);
QString TrafficCsvLine(const TrafficRecord &record, const CsvDialect &dialect);

// Writes the journal to `path` in one replace: a failed save leaves no half-written file.
// Raises Exception when the file cannot be written.
void SaveTrafficCsv(const TrafficLog &log, const QString &path, const CsvDialect &dialect);
