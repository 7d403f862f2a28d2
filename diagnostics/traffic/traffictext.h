// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

// How a record's fields read, in the window and, where the file has no dialect of its own, in
// the saved file.

// The local time of day to the millisecond as the window shows it, e.g. 14:03:07,250.
QString TrafficTimeText(qint64 msSinceEpoch);
// "3 чтение", "16 запись", or the bare number of a function the tool never uses.
QString TrafficFunctionText(quint8 function);
// The register values in decimal, separated by blanks.
QString TrafficValuesText(const std::vector<quint16> &values);
// "Успешно" for 0, otherwise the link error's message.
QString TrafficResultText(qint32 code);
// Milliseconds with `decimals` places and a decimal comma, as the window shows them.
QString TrafficDurationText(qint64 durationUs, int decimals);
// The same with a decimal point, for the saved file.
QString TrafficDurationFileText(qint64 durationUs, int decimals);
