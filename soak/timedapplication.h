// SPDX-License-Identifier: GPL-3.0-or-later
// An application object that tells an observer when each event from the event loop starts and
// ends, so that the time every handler holds the thread can be measured.
#pragma once

#include <QApplication>

#include <functional>

class TimedApplication : public QApplication
{
public:
    TimedApplication(int &argc, char **argv);

    // `begin` and `end` run around each event the event loop delivers; events sent while one is
    // being handled (immediate repaints, signals) belong to it and are not reported apart.
    void observe(std::function<void(QObject *receiver)> begin, std::function<void()> end);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    std::function<void(QObject *)> m_begin;
    std::function<void()> m_end;
    int m_depth = 0;
};
