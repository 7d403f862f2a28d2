// SPDX-License-Identifier: GPL-3.0-or-later
#include "watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
// How often the shared state is sampled; a hang is reported up to this much later than its limit.
constexpr auto CheckPeriod = std::chrono::milliseconds(100);
} // namespace

Watchdog::Watchdog(const soak::SoakShared &shared, std::int64_t quietLimitMs,
                   std::int64_t deadlineMs)
    : m_shared(shared)
    , m_quietLimitMs(quietLimitMs)
    , m_deadlineMs(deadlineMs)
    , m_thread([this] { watch(); })
{ }

Watchdog::~Watchdog()
{
    // The flag is read only once per period, so destruction can wait about one period for the
    // thread to wake and leave.
    m_stop = true;
    m_thread.join();
}

void Watchdog::watch()
{
    while (!m_stop) {
        std::this_thread::sleep_for(CheckPeriod);
        const std::int64_t now = soak::NowMs();
        const std::int64_t lastProgress = m_shared.lastProgressMs;
        // Quiet needs progress to have begun, since lastProgressMs stays 0 until polling starts;
        // before that only the deadline can fire. E.g. limit 5000, last progress at 10000, now
        // 15200: quiet.
        const bool quiet = lastProgress > 0 && now - lastProgress > m_quietLimitMs;
        if (!quiet && now < m_deadlineMs)
            continue;
        std::printf("soak: HANG: %s\n",
                    quiet ? "no poll cycle and no supervision step for too long"
                          : "the run is long past its time");
        const int busy = m_shared.busyHandler;
        if (busy < 0)
            std::printf("soak: the window's thread waits for events; last progress %lld ms ago\n",
                        static_cast<long long>(now - lastProgress));
        else
            std::printf("soak: the window's thread has been in a %s for %lld ms\n",
                        soak::HandlerName(soak::Handler(busy)),
                        static_cast<long long>(now - m_shared.busySinceMs));
        std::printf("soak: fault in force: %s; %llu cycles, %llu supervision steps so far\n",
                    soak::FaultName(m_shared.activeFault),
                    static_cast<unsigned long long>(m_shared.cycles),
                    static_cast<unsigned long long>(m_shared.supervisionSteps));
        std::fflush(stdout);
        // _Exit ends the process at once, without destructors or atexit handlers, so a stuck
        // window thread cannot hold up the exit; that is why stdout is flushed by hand first.
        std::_Exit(HangExitCode);
    }
}
