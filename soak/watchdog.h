// SPDX-License-Identifier: GPL-3.0-or-later
// Watches the window's thread from outside: a thread that stops making progress cannot tell
// anyone itself.
#pragma once

#include "soakshared.h"

#include <atomic>
#include <cstdint>
#include <thread>

class Watchdog
{
public:
    // Ends the process with HangExitCode, after a line on what the window's thread was doing,
    // when no poll cycle and no supervision step has finished for `quietLimitMs`, or when the
    // run is still going at `deadlineMs` (on the steady clock of soak::NowMs).
    Watchdog(const soak::SoakShared &shared, std::int64_t quietLimitMs, std::int64_t deadlineMs);
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    static constexpr int HangExitCode = 3;

private:
    void watch();

    const soak::SoakShared &m_shared;
    std::int64_t m_quietLimitMs;
    std::int64_t m_deadlineMs;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};
