// SPDX-License-Identifier: GPL-3.0-or-later
#include "report.h"

#include <QString>

#include <algorithm>
#include <cstdio>

using soak::FaultKind;

namespace {

constexpr double MiB = 1024.0 * 1024.0;

// Labels are padded to 15 columns so the texts line up; continuation lines pass an empty label.
void line(const QString &label, const QString &text)
{
    std::printf("%-15s %s\n", label.toUtf8().constData(), text.toUtf8().constData());
}

// Takes microseconds despite the name: 12345 gives "12.3 ms".
QString ms(std::int64_t microseconds)
{
    return QString::number(microseconds / 1000.0, 'f', 1) + QStringLiteral(" ms");
}

// 4194304 bytes gives "4.00 MiB".
QString mib(std::uint64_t bytes)
{
    return QString::number(double(bytes) / MiB, 'f', 2) + QStringLiteral(" MiB");
}

} // namespace

// Collects every failed check in a fixed order: the driver's failure, blocking, wrong readings,
// message boxes, memory. An empty list means the run passed.
QStringList SoakFailures(const SoakFigures &figures)
{
    QStringList failures;
    const DriverResult &driver = *figures.driver;
    if (!driver.failure.isEmpty())
        failures.append(driver.failure);
    if (figures.times->overBound > 0)
        failures.append(QStringLiteral("%1 handler(s) blocked the window longer than %2 ms + %3 ms "
                                       "slack (a completed poll cycle %4 ms, one failed after "
                                       "replies %5 ms), the longest %6")
                            .arg(figures.times->overBound)
                            .arg(figures.boundMs)
                            .arg(figures.slackMs)
                            .arg(figures.completedBoundMs)
                            .arg(figures.failedSlowBoundMs)
                            .arg(ms(*std::max_element(figures.times->longestUs.begin(),
                                                      figures.times->longestUs.end()))));
    if (figures.wrongReadings > 0)
        failures.append(QStringLiteral("%1 poll cycle(s) took values the module did not hold, "
                                       "the first: %2")
                            .arg(figures.wrongReadings)
                            .arg(figures.wrongReadingTexts.value(0)));
    if (!figures.boxes.isEmpty())
        failures.append(QStringLiteral("the window showed %1 message box(es), the first: %2")
                            .arg(figures.boxes.size())
                            .arg(figures.boxes.first()));
    // The check is skipped when rssStart is 0, that is, when the warm-up never finished. With a
    // start of 50 MiB and the 4 MiB limit, the run fails only past 54 MiB at the end.
    if (driver.rssStart > 0 && driver.rssEnd > driver.rssStart + figures.memoryGrowthLimit)
        failures.append(
            QStringLiteral("memory grew from %1 to %2 (limit +%3)")
                .arg(mib(driver.rssStart), mib(driver.rssEnd), mib(figures.memoryGrowthLimit)));
    return failures;
}

void PrintSoakReport(const SoakFigures &figures, const QStringList &failures)
{
    const HandlerTimes &times = *figures.times;
    const soak::SoakShared &shared = *figures.shared;
    const DriverResult &driver = *figures.driver;
    // The elapsed time is the one measured around the event loop, not the time asked for.
    const double seconds = figures.elapsedMs / 1000.0;

    line(QStringLiteral("soak"),
         QStringLiteral("%1 s asked, %2 s run, seed %3, poll period %4 ms")
             .arg(figures.seconds)
             .arg(seconds, 0, 'f', 1)
             .arg(figures.seed)
             .arg(figures.periodMs));
    line(QStringLiteral("cycles"),
         QStringLiteral("%1 completed (%2 per second), %3 failed")
             .arg(shared.cycles.load())
             .arg(seconds > 0 ? double(shared.cycles) / seconds : 0.0, 0, 'f', 1)
             .arg(shared.failedCycles.load()));
    line(QStringLiteral("supervision"),
         QStringLiteral("%1 steps").arg(shared.supervisionSteps.load()));

    std::uint64_t injected = 0;
    QStringList kinds;
    // Kind 0 is left out of the totals here; the by-fault list below starts at 0 and includes it.
    for (int kind = 1; kind < soak::FaultKindCount; ++kind) {
        injected += driver.injected[std::size_t(kind)];
        kinds.append(QStringLiteral("%1 %2")
                         .arg(QLatin1String(soak::FaultName(FaultKind(kind))))
                         .arg(driver.injected[std::size_t(kind)]));
    }
    line(QStringLiteral("faults"), QStringLiteral("%1: %2").arg(injected).arg(kinds.join(", ")));
    line(QStringLiteral("recoveries"),
         QStringLiteral("%1 (a failed poll cycle, then polling again under a green lamp)")
             .arg(shared.recoveries.load()));
    // The mean is printed only when some recovery was checked, which avoids dividing by zero; it
    // is rounded to whole milliseconds.
    if (driver.recoveriesChecked > 0)
        line(
            QString(),
            QStringLiteral("after each fault ended: %1 checked, longest %2 ms (%3), mean %4 ms")
                .arg(driver.recoveriesChecked)
                .arg(driver.longestRecoveryMs)
                .arg(QLatin1String(soak::FaultName(driver.longestRecoveryFault)))
                .arg(double(driver.totalRecoveryMs) / double(driver.recoveriesChecked), 0, 'f', 0));

    // The longest handler over all kinds gives the headline figure; the per-handler list follows.
    std::int64_t longest = 0;
    QStringList byHandler;
    for (int handler = 0; handler < soak::HandlerCount; ++handler) {
        longest = std::max(longest, times.longestUs[std::size_t(handler)]);
        byHandler.append(QStringLiteral("%1 %2 (%3 runs)")
                             .arg(QLatin1String(soak::HandlerName(soak::Handler(handler))))
                             .arg(ms(times.longestUs[std::size_t(handler)]))
                             .arg(times.count[std::size_t(handler)]));
    }
    line(QStringLiteral("blocking"),
         QStringLiteral("longest handler %1; bound %2 ms + %3 ms slack, a completed poll cycle "
                        "%4 ms + slack, one failed after replies %5 ms + slack: %6 handler(s) "
                        "over it")
             .arg(ms(longest))
             .arg(figures.boundMs)
             .arg(figures.slackMs)
             .arg(figures.completedBoundMs)
             .arg(figures.failedSlowBoundMs)
             .arg(times.overBound));
    line(QString(),
         QStringLiteral("longest poll cycle failed with no reply at all (tries, then the probes): ")
             + ms(times.longestDeadModulePollUs));
    line(QString(), QStringLiteral("by handler: ") + byHandler.join(", "));
    QStringList byFault;
    for (int kind = 0; kind < soak::FaultKindCount; ++kind)
        byFault.append(QStringLiteral("%1 %2")
                           .arg(QLatin1String(soak::FaultName(FaultKind(kind))))
                           .arg(ms(times.longestByFaultUs[std::size_t(kind)])));
    line(QString(), QStringLiteral("by fault in force: ") + byFault.join(", "));
    line(QString(),
         QStringLiteral("longest time without a finished cycle or step: %1 ms")
             .arg(times.longestQuietMs));

    // Memory is reported only when both the baseline and the end figure were taken, that is, on a
    // run whose checks all held.
    if (driver.rssStart > 0 && driver.rssEnd > 0) {
        // Computed in doubles so a shrink shows as negative; the "+" is added by hand for growth,
        // since the number carries only its minus sign.
        const double growth = (double(driver.rssEnd) - double(driver.rssStart)) / MiB;
        line(QStringLiteral("memory"),
             QStringLiteral("RSS %1 after warm-up (at %2 s), %3 at the end (%4%5 MiB; limit +%6)")
                 .arg(mib(driver.rssStart))
                 .arg(driver.warmUpEndSeconds)
                 .arg(mib(driver.rssEnd))
                 .arg(growth >= 0 ? QStringLiteral("+") : QString())
                 .arg(growth, 0, 'f', 2)
                 .arg(mib(figures.memoryGrowthLimit)));
        QStringList samples;
        for (const RssSample &sample : driver.rssSamples)
            samples.append(QStringLiteral("%1 s %2").arg(sample.atSeconds).arg(mib(sample.bytes)));
        line(QString(), QStringLiteral("samples: ") + samples.join(", "));
    }
    line(QStringLiteral("wrong values"),
         QStringLiteral("%1 completed cycle(s) read values the module did not hold")
             .arg(figures.wrongReadings));
    for (const QString &text : figures.wrongReadingTexts)
        line(QString(), text);
    line(QStringLiteral("message boxes"), QString::number(figures.boxes.size()));
    // PASS only with an empty failure list; otherwise each failure gets a result line of its own.
    if (failures.isEmpty()) {
        line(QStringLiteral("result"), QStringLiteral("PASS"));
    } else {
        for (const QString &failure : failures)
            line(QStringLiteral("result"), QStringLiteral("FAIL: ") + failure);
    }
    // Flushed so the whole report is out before main returns its exit code.
    std::fflush(stdout);
}
