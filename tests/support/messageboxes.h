// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/messagebox.h"

#include <QList>

// Answers every message box instead of showing it, and keeps what was asked. Answers are taken
// from the queue in order; when it is empty the box's default button is chosen.
class MessageBoxes
{
public:
    MessageBoxes();
    ~MessageBoxes();
    MessageBoxes(const MessageBoxes &) = delete;
    MessageBoxes &operator=(const MessageBoxes &) = delete;

    QList<platform::MessageBoxRequest> shown;
    QList<platform::MsgResult> answers;

    QStringList texts() const;
};
