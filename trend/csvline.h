#pragma once

#include "monitor/pollsample.h"

#include <QByteArray>
#include <QString>

// The recorder's file is laid out for the spreadsheets of the engineers' Russian-language
// desktops, which open it with a double click and ask nothing: fields separated by ";", a
// decimal comma, UTF-8 with a byte order mark (without it a spreadsheet reads the Cyrillic
// header in the desktop's single-byte code page).
extern const QByteArray CsvByteOrderMark;

// The column names, as the main window labels the values.
QString CsvHeader();

// One poll: local time to the millisecond, µA, mA, the four flags (0 or 1), the HART modem
// state register, the slave mask in hexadecimal and the link (1 good, 0 lost). A poll on a lost
// link has only its time and the 0: the values the window still shows were not read then.
QString CsvLine(const PollSample &sample);
