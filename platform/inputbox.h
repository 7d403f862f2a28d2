// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace platform {

struct InputBoxRequest
{
    QWidget *owner = nullptr;
    QString caption;
    QString prompt;
    QString text;
};

// The standard text-input box: one line typed in clear. OK gives the typed text; Cancel (or the
// close box) gives the initial text back.
QString InputBox(const InputBoxRequest &request);

// Tests answer the box through a hook: a text is what was typed and confirmed, nothing stands
// for Cancel. An empty hook restores the real box.
using InputBoxHook = std::function<std::optional<QString>(const InputBoxRequest &)>;
void SetInputBoxHook(InputBoxHook hook);

} // namespace platform
