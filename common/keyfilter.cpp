// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/keyfilter.h"

#include <QKeyEvent>

#include <algorithm>

bool IsDigitOrControlKey(const QKeyEvent &event)
{
    const QString text = event.text();
    // Keys that type nothing, such as arrows or function keys, pass.
    if (text.isEmpty())
        return true;
    const char16_t c = text.front().unicode();
    // Only the first character is checked; codes below 32 and 127 pass so that Backspace and
    // similar keys keep working.
    return (c >= u'0' && c <= u'9') || c < 32 || c == 127;
}

bool IsEditingKey(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return false;
    default:
        break;
    }
    // Tested before the modifier check below, since these edits usually carry Ctrl and would
    // otherwise count as mere shortcuts.
    for (QKeySequence::StandardKey edit :
         { QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo }) {
        if (event.matches(edit))
            return true;
    }
    // A shortcut such as Ctrl+C types nothing; Ctrl+Alt stays, as AltGr arrives so on Windows.
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::MetaModifier
        || (modifiers & Qt::ControlModifier && !(modifiers & Qt::AltModifier)))
        return false;
    const QString text = event.text();
    // What is left counts as an edit only if it types printable text; a space counts, a control
    // code does not.
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

bool DigitsOnlyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        return !IsDigitOrControlKey(static_cast<const QKeyEvent &>(*event));
    return QObject::eventFilter(watched, event);
}
