// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// The current in microamperes as the engineer reads a loop: in milliamperes, and in the
// 4..20 mA input mode as percent of that span.
struct ScaledCurrent
{
    // Three decimals, e.g. "12,000 мА".
    QString milliamperes;
    // Two decimals, e.g. "50,00 %"; empty in the 0..20 mA input mode, where a percent of span
    // would mean nothing to the loop.
    QString percent;
    // Below the span's lower end (4 mA in the 4..20 mA mode) or above 20 mA.
    bool outsideSpan = false;
};

// `inputMode` as register 273 holds it: 0 is 0..20 mA; 1, and anything the module does not
// define, is 4..20 mA, as the operating parameters show it.
ScaledCurrent ScaleCurrent(quint16 microamperes, quint16 inputMode);
