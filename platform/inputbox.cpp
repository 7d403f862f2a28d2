// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/inputbox.h"

#include <QInputDialog>
#include <QLineEdit>

namespace platform {
namespace {
InputBoxHook &hook()
{
    // A function-local static, built on first use and kept for the program's life.
    static InputBoxHook instance;
    return instance;
}
} // namespace

QString InputBox(const InputBoxRequest &request)
{
    if (hook())
        return hook()(request).value_or(request.text);

    bool confirmed = false;
    const QString typed = QInputDialog::getText(request.owner, request.caption, request.prompt,
                                                QLineEdit::Normal, request.text, &confirmed);
    // `confirmed` stays false on Cancel or the close box.
    return confirmed ? typed : request.text;
}

void SetInputBoxHook(InputBoxHook newHook)
{
    hook() = std::move(newHook);
}

} // namespace platform
