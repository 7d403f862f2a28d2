// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// Sets one colour role of a widget in every colour group and tells whether the widget's look
// changed. A colour the widget's own palette already holds is left alone: setting an equal
// palette still copies and resolves it, which the poll display would pay on every cycle, and
// the caller need not repaint what already shows.
bool SetPaletteColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour);
