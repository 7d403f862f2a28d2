// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/timer.h"

#include "platform/clock.h"

Timer::Timer(QObject *parent)
    : QObject(parent)
{
    // Precise: the engineer sets the polling period in milliseconds.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Timer::tick);
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    restart();
}

void Timer::setInterval(int milliseconds)
{
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    restart();
}

void Timer::restart()
{
    m_timer.stop();
    if (m_enabled && m_interval > 0) {
        m_timer.start(m_interval);
        // m_due is the steady-clock time this tick should arrive; tick measures lateness against
        // it.
        m_due = platform::SteadyMs() + m_interval;
    }
}

void Timer::tick()
{
    // A tick more than half an interval late is dropped without emitting. For example, with 1000
    // ms, one arriving 600 ms after m_due is dropped, and restart schedules the next a full
    // interval from now.
    if (platform::SteadyMs() - m_due > m_interval / 2) {
        restart();
        return;
    }
    // Advancing from the planned time rather than from now keeps small delays from piling up in
    // m_due.
    m_due += m_interval;
    emit timeout();
}
