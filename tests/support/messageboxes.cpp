// SPDX-License-Identifier: GPL-3.0-or-later
#include "messageboxes.h"

MessageBoxes::MessageBoxes()
{
    // The hook records each request before answering, so shown keeps every box even after the
    // answers run out and the default button is returned.
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest &request) {
        shown.append(request);
        return answers.isEmpty() ? request.defaultButton : answers.takeFirst();
    });
}

MessageBoxes::~MessageBoxes()
{
    // The hook captures this, so it is cleared here and cannot outlive the object.
    platform::SetMessageBoxHook({});
}

QStringList MessageBoxes::texts() const
{
    QStringList result;
    for (const auto &request : shown)
        result.append(request.text);
    return result;
}
