// SPDX-License-Identifier: GPL-3.0-or-later
#include "timedapplication.h"

TimedApplication::TimedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

void TimedApplication::observe(std::function<void(QObject *)> begin, std::function<void()> end)
{
    m_begin = std::move(begin);
    m_end = std::move(end);
}

bool TimedApplication::notify(QObject *receiver, QEvent *event)
{
    // Events sent from inside a handler, and all events while no observer is set, pass straight
    // through, so every reported begin gets exactly one end.
    if (m_depth > 0 || !m_begin)
        return QApplication::notify(receiver, event);

    struct Nesting
    {
        int &depth;
        const std::function<void()> &end;
        ~Nesting()
        {
            --depth;
            end();
        }
    };
    ++m_depth;
    m_begin(receiver);
    // The guard is made only after begin has run, so end runs once notify returns or throws, with
    // the depth already back at zero.
    const Nesting nesting { m_depth, m_end };
    return QApplication::notify(receiver, event);
}
