// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/errordisplay.h"

#include "platform/messagebox.h"

#include <QApplication>

void ShowTopLevelError(const QString &message)
{
    platform::MessageBoxRequest request;
    // The box is owned by the window active at the moment, which may be none.
    request.owner = QApplication::activeWindow();
    // The closing full stop is added here, so whoever raises the error need not add one.
    request.text = TopLevelErrorText(message);
    request.caption = QCoreApplication::applicationName();
    request.icon = platform::MsgIcon::Error;
    platform::ShowMessageBox(request);
}
