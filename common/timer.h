// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

// A periodic timer with the rules the tool's timers follow: an interval of 0 never fires,
// setting the interval it already has keeps the countdown, a changed interval restarts it,
// and enabling an enabled timer changes nothing. A tick that fell due while the thread was
// blocked (it comes more than half an interval late) is not made up afterwards: it is dropped,
// and the next tick comes a full interval after that.
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int interval() const { return m_interval; }
    void setInterval(int milliseconds);
    // Whether a tick is pending: enabled with a non-zero interval.
    bool isActive() const { return m_timer.isActive(); }

signals:
    void timeout();

private:
    void restart();
    void tick();

    QTimer m_timer { this };
    bool m_enabled = false;
    int m_interval = 1000;
    // When the pending tick falls due, on platform::SteadyMs.
    qint64 m_due = 0;
};
