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
};

// Shows a modal message box and returns the button chosen. Works before the application
// object exists (the link library check runs first of all).
MsgResult ShowMessageBox(const MessageBoxRequest &request);

// Tests answer boxes through a hook instead of showing them; an empty hook restores the real
// boxes.
using MessageBoxHook = std::function<MsgResult(const MessageBoxRequest &)>;
void SetMessageBoxHook(MessageBoxHook hook);

} // namespace platform
