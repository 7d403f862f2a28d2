#pragma once

#include <QObject>
#include <QTimer>

// A periodic timer with the rules the tool's timers follow: an interval of 0 never fires,
// setting the interval it already has keeps the countdown, a changed interval restarts it,
// and enabling an enabled timer changes nothing.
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

    QTimer m_timer { this };
    bool m_enabled = false;
    int m_interval = 1000;
};
