// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// Reads a whole field's text as an integer (IntParse notation) within min..max, and a multiple
// of step unless step is 0. On failure the field gets the keyboard focus and Exception(message)
// is raised, so the calling handler ends with the field's own message.
qint32 ReadIntField(QWidget *edit, const QString &text, const QString &message, qint32 min,
                    qint32 max, qint32 step);
