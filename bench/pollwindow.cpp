// SPDX-License-Identifier: GPL-3.0-or-later
#include "pollwindow.h"

#include "app/frmmain.h"
#include "monitor/pollpanel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

namespace {
constexpr int ShowTimeoutMs = 5000;
constexpr int EventWaitMs = 10;
} // namespace

PollWindow::PollWindow()
    : window(std::make_unique<TfrmMain>())
    , panel(window->pollPanel())
{
    window->show();
    // Events are processed in 10 ms slices until the window is exposed and started up, or until 5
    // s pass; construction goes on either way, and isShown() tells which.
    const QDeadlineTimer deadline(ShowTimeoutMs);
    while (!isShown() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, EventWaitMs);
    // Timers are stopped only after start-up, whose own reads and probe are left to finish first.
    window->SuspendTimers();
}

PollWindow::~PollWindow() = default;

bool PollWindow::isShown() const
{
    return window->windowHandle() && window->windowHandle()->isExposed() && window->startedUp();
}

bool PollWindow::cycle()
{
    panel->btPollClick();
    // The paints the cycle queued run here, so the display's cost counts in the cycle's time.
    QCoreApplication::processEvents();
    // The link timer is switched on only when supervision took over after a failed cycle.
    return !panel->tmLink.enabled();
}

QString PollWindow::shownCurrent() const
{
    // Looked up by object name each time; the edit is expected to exist.
    return window->findChild<QLineEdit *>(QStringLiteral("edInputCurrent"))->text();
}

bool PollWindow::grab(const QString &path) const
{
    // What the screen holds, painted cycle by cycle, not a fresh rendering of the window.
    const QPixmap shown = window->screen()->grabWindow(window->winId());
    return !shown.isNull() && shown.save(path);
}
