// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the soak sees it: polling set up as the engineer does it, every handler
// timed, and what the window shows published for the fault driver and the watchdog.
#pragma once

#include "soakshared.h"

#include <QStringList>

#include <array>
#include <chrono>
#include <cstdint>

class QLabel;
class QLineEdit;
class QObject;
class TfrmMain;
class TPollPanel;

struct HandlerTimes
{
    std::array<std::int64_t, soak::HandlerCount> longestUs {};
    std::array<std::uint64_t, soak::HandlerCount> count {};
    // The longest handler of any kind while each fault was in force (until its recovery).
    std::array<std::int64_t, soak::FaultKindCount> longestByFaultUs {};
    // The longest poll cycle that failed without a reply of any kind, and so handed over to the
    // supervision.
    std::int64_t longestDeadModulePollUs = 0;
    std::uint64_t overBound = 0;
    // The longest stretch without a finished poll cycle or supervision step.
    std::int64_t longestQuietMs = 0;
};

class WindowWatch
{
public:
    // Handlers longer than their bound are counted apart.
    WindowWatch(TfrmMain &window, soak::SoakShared &shared, const soak::Bounds &bounds);
    ~WindowWatch();
    WindowWatch(const WindowWatch &) = delete;
    WindowWatch &operator=(const WindowWatch &) = delete;

    // Types the period into the field of "Опрашивать через" and confirms it with Enter, then ticks
    // "Автоматически устанавливать связь" and "Опрашивать через" where they are not. False when
    // the window is not polling at that period afterwards.
    bool startPolling(int periodMs);

    // Around each event from the event loop.
    void begin(QObject *receiver);
    void end();

    const HandlerTimes &times() const { return m_times; }
    // Completed poll cycles that left values in the module image other than the module held
    // all through the cycle: a reply taken for another request's. The first few described.
    std::uint64_t wrongReadings() const { return m_wrongReadings; }
    const QStringList &wrongReadingTexts() const { return m_wrongReadingTexts; }

private:
    bool isPolling() const;
    bool isGreen() const;
    int shownCurrent() const;
    void noteProgress();
    void checkReadings();

    TPollPanel *m_panel;
    QLineEdit *m_period;
    QLineEdit *m_current;
    QLabel *m_linkText;
    soak::SoakShared &m_shared;
    soak::Bounds m_bounds;
    // The module sent something, an answer or a broken reply, during the current event.
    bool m_answered = false;
    HandlerTimes m_times;

    soak::Handler m_handler = soak::Handler::Other;
    // The poll timer's tick led to a poll cycle in the current event.
    bool m_polled = false;
    std::chrono::steady_clock::time_point m_started;
    // A poll cycle failed and no cycle has succeeded since.
    bool m_lost = false;
    // What the module held when the current event began.
    int m_moduleFlags = -1;
    int m_slaveMask = -1;
    int m_currentValue = -1;
    std::uint64_t m_wrongReadings = 0;
    QStringList m_wrongReadingTexts;
};
