// SPDX-License-Identifier: GPL-3.0-or-later
#include "faultdriver.h"

#include "residentmemory.h"
#include "simprocess.h"

#include <QCoreApplication>

#include <csignal>
#include <sys/prctl.h>
#include <thread>

using soak::FaultKind;

namespace {
constexpr int WarmUpCalmMs = 300;
constexpr std::int64_t RssSamplePeriodSeconds = 60;
constexpr int WatchPeriodMs = 5;
} // namespace

FaultDriver::FaultDriver(soak::SoakShared &shared, QString workDir, std::uint64_t seed, int seconds)
    : m_shared(shared)
    , m_workDir(std::move(workDir))
    , m_plan(seed)
    , m_seconds(seconds)
{ }

FaultDriver::~FaultDriver() = default;

QString FaultDriver::waitForModule()
{
    return m_moduleUp.get_future().get();
}

void FaultDriver::windowReady(bool polling)
{
    m_windowPolling.set_value(polling);
}

void FaultDriver::run()
{
    // The start time is taken first, so secondsSinceStart counts from here, including the module's
    // start and the wait for the window.
    m_startMs = soak::NowMs();
    m_sim = std::make_unique<SimProcess>(m_workDir);
    // Ten minutes of polling at 10 ms would make a log of tens of megabytes that nobody reads.
    m_sim->setLogging(false);
    // Should this process die (a crash, the watchdog), the module goes with it.
    m_sim->process().setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Every return before the wait for the window sets m_moduleUp, so waitForModule in the
    // window's thread is never left blocked.
    if (!m_sim->start()) {
        fail(QStringLiteral("vk280-sim did not start: ") + m_sim->errorString());
        m_moduleUp.set_value({});
        return;
    }
    if (!publishModuleValues()) {
        m_moduleUp.set_value({});
        return;
    }
    m_moduleUp.set_value(m_sim->linkPath());
    // When the window could not be made to poll, no fault is injected and m_result.failure stays
    // empty; main reports that case itself.
    if (!m_windowPolling.get_future().get()) {
        m_sim->stop();
        return;
    }

    bool ok = true;
    for (const Episode &episode : m_plan.warmUp()) {
        ok = runEpisode(episode);
        if (!ok)
            break;
        sleepMs(WarmUpCalmMs);
    }
    // The baseline is taken right after the last warm-up recovery. If the warm-up failed, ok is
    // false, the loop is skipped and rssEnd stays 0.
    m_result.warmUpEndSeconds = secondsSinceStart();
    m_result.rssStart = ResidentBytes();
    // The first sample is due at once, because nextSample equals the current second. It is checked
    // only between episodes, so with a warm-up ending at 14 s the samples fall at about 14, 74 and
    // 134 s, each possibly late by an episode.
    std::int64_t nextSample = m_result.warmUpEndSeconds;
    while (ok) {
        if (secondsSinceStart() >= nextSample) {
            m_result.rssSamples.push_back({ secondsSinceStart(), ResidentBytes() });
            nextSample += RssSamplePeriodSeconds;
        }
        sleepMs(m_plan.calmMs());
        // The time is checked after the calm, so no episode starts past m_seconds. One started
        // just before can still run on into the wind-down.
        if (secondsSinceStart() >= m_seconds)
            break;
        ok = runEpisode(m_plan.next());
    }
    // The end figure and last sample are taken only when every check held, again right after a
    // recovery, like the baseline.
    if (ok) {
        m_result.rssEnd = ResidentBytes();
        m_result.rssSamples.push_back({ secondsSinceStart(), m_result.rssEnd });
    }

    // Quit is queued into the application's thread, since this thread has no event loop of its
    // own.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_sim->stop();
    m_sim.reset();
}

bool FaultDriver::runEpisode(const Episode &episode)
{
    // Counted before the fault runs, so an episode that fails is still counted as injected.
    ++m_result.injected[std::size_t(episode.kind)];
    m_shared.activeFault = episode.kind;
    // -1 means the window need not show any particular current to count as recovered.
    int expectedCurrent = -1;
    if (episode.kind == FaultKind::Restart) {
        // The module's values are marked unknown (-1) while the port is away, and read again once
        // vk280-sim is back.
        m_shared.moduleFlags = -1;
        m_shared.slaveMask = -1;
        m_shared.currentValue = -1;
        m_sim->stop();
        sleepMs(episode.holdMs);
        if (!m_sim->restart())
            return fail(QStringLiteral("vk280-sim did not start again: ") + m_sim->errorString());
        if (!publishModuleValues())
            return false;
    } else {
        // An input fault has no hold and no clear: the new current stays. Recovery then also waits
        // for the window to show the value read back from register 1026.
        if (episode.kind == FaultKind::Input)
            m_shared.currentValue = -1;
        for (const QString &line : episode.commands) {
            if (!command(line))
                return false;
        }
        if (episode.kind == FaultKind::Input) {
            if (!publishModuleValues())
                return false;
            expectedCurrent = m_shared.currentValue;
        } else {
            sleepMs(episode.holdMs);
            if (!command(QStringLiteral("clear")))
                return false;
        }
    }
    return awaitRecovery(episode.kind, expectedCurrent);
}

bool FaultDriver::awaitRecovery(FaultKind kind, int expectedCurrent)
{
    // The clock starts when the fault has ended, so the recovery time leaves out the hold.
    const std::int64_t clearedAt = soak::NowMs();
    const std::uint64_t cyclesAtClear = m_shared.cycles;
    const std::uint64_t stepsAtClear = m_shared.supervisionSteps;
    for (;;) {
        // A cycle that was running when the fault ended may have read the old value: the one
        // after it must have started with the fault gone.
        const bool polled = m_shared.cycles > cyclesAtClear + 1;
        // With expectedCurrent -1 this is always true, so only polling and the lamp count.
        const bool shown = expectedCurrent < 0 || m_shared.shownCurrent == expectedCurrent;
        if (polled && m_shared.green && m_shared.polling && shown)
            break;
        const std::uint64_t steps = m_shared.supervisionSteps - stepsAtClear;
        const std::int64_t waited = soak::NowMs() - clearedAt;
        // Either limit fails the run: 5 supervision steps since the clear, or more than 15000 ms.
        if (steps >= RecoverySteps || waited > RecoveryLimitMs) {
            return fail(
                QStringLiteral("missed recovery: %1 ms and %2 supervision steps after the "
                               "%3 fault ended the window is %4, lamp %5, shows %6%7")
                    .arg(waited)
                    .arg(steps)
                    .arg(QLatin1String(soak::FaultName(kind)))
                    .arg(m_shared.polling ? QStringLiteral("polling")
                                          : QStringLiteral("not polling"))
                    .arg(m_shared.green ? QStringLiteral("green") : QStringLiteral("not green"))
                    .arg(m_shared.shownCurrent)
                    .arg(expectedCurrent < 0
                             ? QString()
                             : QStringLiteral(" (the module reads %1)").arg(expectedCurrent)));
        }
        sleepMs(WatchPeriodMs);
    }
    // The measured time can run up to one WatchPeriodMs past the moment of recovery.
    const std::int64_t took = soak::NowMs() - clearedAt;
    ++m_result.recoveriesChecked;
    m_result.totalRecoveryMs += took;
    if (took > m_result.longestRecoveryMs) {
        m_result.longestRecoveryMs = took;
        m_result.longestRecoveryFault = kind;
    }
    // Reset only on success; after a failed recovery the fault stays marked as active.
    m_shared.activeFault = FaultKind::None;
    return true;
}

std::optional<QString> FaultDriver::command(const QString &line)
{
    // Any answer beginning with "error" is a failure; other answers are handed back as text, such
    // as a register's value for "get".
    const QString answer = m_sim->control(line);
    if (answer.startsWith(QLatin1String("error"))) {
        fail(QStringLiteral("vk280-sim's control socket answered \"%1\" to \"%2\"")
                 .arg(answer, line));
        return std::nullopt;
    }
    return answer;
}

bool FaultDriver::publishModuleValues()
{
    // All three reads are sent before any is checked. When several fail, the failure text left is
    // that of the last.
    const auto flags = command(QStringLiteral("get 1024"));
    const auto slaves = command(QStringLiteral("get 769"));
    const auto current = command(QStringLiteral("get 1026"));
    if (!flags || !slaves || !current)
        return false;
    // A reply that is not a number becomes 0 through toInt.
    m_shared.moduleFlags = flags->toInt();
    m_shared.slaveMask = slaves->toInt();
    m_shared.currentValue = current->toInt();
    return true;
}

bool FaultDriver::fail(const QString &what)
{
    // Replaces any failure text recorded before.
    m_result.failure = what;
    // Without an event loop in this thread the process learns of the module's end only here.
    if (m_sim)
        m_sim->process().waitForFinished(100);
    // Only when vk280-sim is no longer running is its end added, either as a crash or as an exit
    // code, with its standard error. Otherwise the message stands alone.
    if (m_sim && !m_sim->isRunning() && m_sim->process().exitStatus() == QProcess::CrashExit)
        m_result.failure += QStringLiteral("; vk280-sim crashed: ")
            + QString::fromLocal8Bit(m_sim->process().readAllStandardError()).trimmed();
    else if (m_sim && !m_sim->isRunning())
        m_result.failure
            += QStringLiteral("; vk280-sim exited with code %1: %2")
                   .arg(m_sim->process().exitCode())
                   .arg(QString::fromLocal8Bit(m_sim->process().readAllStandardError()).trimmed());
    return false;
}

void FaultDriver::sleepMs(int ms) const
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t FaultDriver::secondsSinceStart() const
{
    // Whole seconds, truncated: 1999 ms gives 1.
    return (soak::NowMs() - m_startMs) / 1000;
}
