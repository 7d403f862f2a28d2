// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's thread, the fault driver and the watchdog share while the soak runs.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace soak {

// Milliseconds on the steady clock, comparable between threads.
inline std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

enum class FaultKind { None, Silence, Crc, Exception, Garbage, Delay, Late, Restart, Input };
constexpr int FaultKindCount = 9;
inline const char *FaultName(FaultKind kind)
{
    constexpr std::array<const char *, FaultKindCount> names { "none",      "silence", "crc",
                                                               "exception", "garbage", "delay",
                                                               "late",      "restart", "input" };
    return names[std::size_t(kind)];
}

// How long a handler may block the window, slack included.
struct Bounds
{
    // A poll cycle that failed without a reply of any kind, and any handler but a poll cycle.
    std::int64_t failedMs = 0;
    // A poll cycle that read all its values.
    std::int64_t completedMs = 0;
    // A poll cycle that failed after replies came (late, broken or slow).
    std::int64_t failedSlowMs = 0;
};

enum class Handler { Poll, Supervision, Other };
constexpr int HandlerCount = 3;
inline const char *HandlerName(Handler handler)
{
    constexpr std::array<const char *, HandlerCount> names { "poll tick", "supervision step",
                                                             "other event" };
    return names[std::size_t(handler)];
}

struct SoakShared
{
    // Published by the window's thread after every event it has handled.
    std::atomic<std::uint64_t> cycles { 0 };
    std::atomic<std::uint64_t> failedCycles { 0 };
    std::atomic<std::uint64_t> supervisionSteps { 0 };
    std::atomic<std::uint64_t> recoveries { 0 };
    std::atomic<bool> polling { false };
    std::atomic<bool> green { false };
    std::atomic<int> shownCurrent { -1 };
    // The end of the last poll cycle or supervision step, failed or not; 0 until polling starts.
    std::atomic<std::int64_t> lastProgressMs { 0 };
    // The handler the window's thread is in, and since when; for telling where a hang sits.
    std::atomic<int> busyHandler { -1 };
    std::atomic<std::int64_t> busySinceMs { 0 };

    // Published by the fault driver: the fault in force, and what the module's registers hold
    // (-1 while unknown, e.g. during a change).
    std::atomic<FaultKind> activeFault { FaultKind::None };
    std::atomic<int> moduleFlags { -1 };
    std::atomic<int> slaveMask { -1 };
    std::atomic<int> currentValue { -1 };
};

} // namespace soak
