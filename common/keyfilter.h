// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QKeyEvent;

// Whether a typed key may reach a digits-only field: a decimal digit or a control character
// (codes 0..31 and 127, such as Backspace). Keys that type nothing (arrows, Tab) always pass.
bool IsDigitOrControlKey(const QKeyEvent &event);

// Whether a key changes what a line field holds: a character typed, Backspace, Delete, or cut,
// paste, undo and redo. Moving through the window (Tab, Shift+Tab), Enter, Escape, arrows,
// Home and End, and modifiers alone change nothing.
bool IsEditingKey(const QKeyEvent &event);

// Discards every other typed character of the fields it is installed on.
class DigitsOnlyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
