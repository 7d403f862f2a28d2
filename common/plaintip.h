// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A tooltip that shows outside text (a file path, a port name) exactly as it is: tooltips take
// anything that looks like markup for rich text, so the text is escaped inside a paragraph that
// keeps its blanks.
QString PlainToolTip(const QString &text);
