#pragma once

#include <QString>

class TrafficLog;
struct TrafficRecord;

// The saved journal: one header line, then one line per record kept, oldest first. UTF-8 with
// a byte-order mark, so that a spreadsheet on Windows reads the Cyrillic result texts; a field
// holding a comma, a quote or a line break is quoted.
QString TrafficCsvHeader();
QString TrafficCsvLine(const TrafficRecord &record);

// Writes the journal to `path` in one replace: a failed save leaves no half-written file.
// Raises Exception when the file cannot be written.
void SaveTrafficCsv(const TrafficLog &log, const QString &path);
