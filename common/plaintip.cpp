// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/plaintip.h"

QString PlainToolTip(const QString &text)
{
    // Escaping shows "<b>" as text; white-space:pre keeps runs of blanks and line breaks.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}
