// SPDX-License-Identifier: GPL-3.0-or-later
// The fault driver: owns vk280-sim and, in a thread of its own, injects random faults through
// the control socket while the window polls, and checks that the window comes back after each.
#pragma once

#include "faultplan.h"
#include "soakshared.h"

#include <QString>

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class SimProcess;

struct RssSample
{
    std::int64_t atSeconds;
    std::uint64_t bytes;
};

struct DriverResult
{
    std::array<std::uint64_t, soak::FaultKindCount> injected {};
    std::uint64_t recoveriesChecked = 0;
    std::int64_t longestRecoveryMs = 0;
    soak::FaultKind longestRecoveryFault = soak::FaultKind::None;
    std::int64_t totalRecoveryMs = 0;
    std::int64_t warmUpEndSeconds = 0;
    std::uint64_t rssStart = 0;
    std::uint64_t rssEnd = 0;
    std::vector<RssSample> rssSamples;
    // Empty while every check held.
    QString failure;
};

class FaultDriver
{
public:
    // After a fault is cleared the window must poll again, with a green lamp, before this many
    // supervision steps have run (the first good probe brings it back) ...
    static constexpr std::uint64_t RecoverySteps = 5;
    // ... and within this time even when it never left polling.
    static constexpr std::int64_t RecoveryLimitMs = 15000;

    FaultDriver(soak::SoakShared &shared, QString workDir, std::uint64_t seed, int seconds);
    ~FaultDriver();
    FaultDriver(const FaultDriver &) = delete;
    FaultDriver &operator=(const FaultDriver &) = delete;

    // In the driver's thread: starts vk280-sim, waits until the window polls, injects faults
    // until the time is up or a check fails, then asks the application to quit.
    void run();

    // From the window's thread. The module's link path once vk280-sim is up; empty when it did
    // not start (see the result's failure).
    QString waitForModule();
    // The window polls (or could not be made to): the faults may begin.
    void windowReady(bool polling);

    // Once run() has returned.
    const DriverResult &result() const { return m_result; }

private:
    bool runEpisode(const Episode &episode);
    bool awaitRecovery(soak::FaultKind kind, int expectedCurrent);
    std::optional<QString> command(const QString &line);
    // Tells the window's watch what the module's registers hold now.
    bool publishModuleValues();
    bool fail(const QString &what);
    void sleepMs(int ms) const;
    std::int64_t secondsSinceStart() const;

    soak::SoakShared &m_shared;
    QString m_workDir;
    FaultPlan m_plan;
    int m_seconds;
    std::int64_t m_startMs = 0;
    std::unique_ptr<SimProcess> m_sim;
    std::promise<QString> m_moduleUp;
    std::promise<bool> m_windowPolling;
    DriverResult m_result;
};
