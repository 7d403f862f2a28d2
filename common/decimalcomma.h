// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A number as the window shows it: a decimal comma, whatever the locale. Files keep their own
// dialect and do not pass through here.
inline QString DecimalComma(QString number)
{
    return number.replace(u'.', u',');
}
