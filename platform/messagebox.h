// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MessageBoxRequest
{
    QWidget *owner = nullptr;
    QString text;
    QString caption;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    MsgResult defaultButton = MsgResult::Ok;
    // Captions in place of the standard "Да" and "Нет" where a question names its two ways out.
    QString yesText {};
    QString noText {};
};

using MessageBoxHook = std::function<MsgResult(const MessageBoxRequest &)>;

// Shows a message box and returns the button chosen, through the presenter the program
// installed. Without one the text goes to stderr as one line and the default button counts as
// chosen, so the link layer can report without any windows.
MsgResult ShowMessageBox(const MessageBoxRequest &request);

// How this program shows boxes: the window installs real boxes (before anything can fail, the
// link library check included), the command line its own line on stderr.
void SetMessageBoxPresenter(MessageBoxHook presenter);

// Tests answer boxes through a hook instead of showing them; it goes before the presenter, and
// an empty hook restores the presenter.
void SetMessageBoxHook(MessageBoxHook hook);

// A box's text on one line: its lines trimmed and joined by one blank.
QString MessageBoxLine(const QString &text);

} // namespace platform
