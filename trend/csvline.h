// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/csvdialect.h"
#include "monitor/pollsample.h"

#include <QString>

// The recorder's file, in one of the tool's CSV dialects (common/csvdialect.h).

// The column names, as the main window labels the values (or their English machine names).
QString CsvHeader(const CsvDialect &dialect = SpreadsheetCsv);

// One poll: local time to the millisecond, µA, mA, the four flags (0 or 1), the HART modem
// state register, the slave mask in hexadecimal and the link (1 good, 0 lost). A poll on a lost
// link has only its time and the 0: the values the window still shows were not read then.
QString CsvLine(const PollSample &sample, const CsvDialect &dialect = SpreadsheetCsv);
