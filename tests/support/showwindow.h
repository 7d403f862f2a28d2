// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/frmmain.h"

#include <QTest>

// Shows the main window and waits until it has been painted and its start-up reads have run.
inline bool ShowMainWindow(TfrmMain &window)
{
    window.show();
    return QTest::qWaitForWindowExposed(&window)
        && QTest::qWaitFor([&window] { return window.startedUp(); });
}
