// SPDX-License-Identifier: GPL-3.0-or-later
// vk280_soak [SECONDS] [--seed N]: the main window, headless, polls vk280-sim through the real
// libkalvex every 10 ms while a driver thread injects random faults; prints the figures and
// exits 0 when the window came back after every fault, never hung, never blocked longer than its
// bound and did not grow.
#include "faultdriver.h"
#include "report.h"
#include "soakshared.h"
#include "timedapplication.h"
#include "watchdog.h"
#include "windowwatch.h"

#include "app/frmmain.h"
#include "link/linklibrary.h"
#include "platform/executable.h"
#include "platform/messagebox.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <optional>
#include <random>

namespace {

constexpr int DefaultSeconds = 600;
constexpr int PollPeriodMs = 10;
// A poll cycle whose first read fails all three tries (3 × 500 ms), then the two probes of the
// supervision it hands over to (2 × 500 ms).
constexpr std::int64_t BlockingBoundMs = 3 * 500 + 2 * 500;
// A poll cycle that reads all its values on a slow line: three reads, each in up to its three
// tries. A read confirmed after a failed one of its length fits in them as well in practice;
// a cycle past this is a finding.
constexpr std::int64_t CompletedCycleBoundMs = 3 * 3 * 500;
// A cycle that fails after replies came (slow, broken or late): those reads, then the probes.
constexpr std::int64_t FailedSlowCycleBoundMs = CompletedCycleBoundMs + 2 * 500;
// The repaints inside a handler and the scheduling of this process and the module's on a busy
// machine; never a whole extra time-out.
constexpr std::int64_t BlockingSlackMs = 250;
// Far beyond the longest handler allowed (the bound and its slack) plus the lost-link period.
constexpr std::int64_t HangLimitMs = 10000;
// Time the last fault may take to end and be recovered from, and for the window to close.
constexpr int WindDownSeconds = 180;
constexpr int StartUpMs = 20000;
// Baseline and end are both taken right after a recovery. A leak of 100 bytes per poll cycle
// (about 60 000 cycles in ten minutes) would pass this; Qt's and the allocator's caches settle
// during the warm-up, which runs every fault once.
constexpr std::uint64_t MemoryGrowthLimit = 4u * 1024 * 1024;

struct Options
{
    int seconds = DefaultSeconds;
    std::uint64_t seed = 0;
};

std::optional<Options> parseOptions(const QCoreApplication &application)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The main window polling vk280-sim under random faults."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("seconds"),
                                 QStringLiteral("How long to run (default SOAK_SECONDS or 600)."));
    const QCommandLineOption seed(
        QStringLiteral("seed"), QStringLiteral("Seed of the faults (default SOAK_SEED or random)."),
        QStringLiteral("N"));
    parser.addOption(seed);
    parser.process(application);

    Options options;
    bool ok = true;
    const QStringList positional = parser.positionalArguments();
    const QString seconds
        = positional.isEmpty() ? qEnvironmentVariable("SOAK_SECONDS") : positional.first();
    if (!seconds.isEmpty())
        options.seconds = seconds.toInt(&ok);
    if (!ok || options.seconds <= 0 || positional.size() > 1) {
        std::fprintf(stderr, "soak: the run time must be a positive number of seconds\n");
        return std::nullopt;
    }
    const QString seedText
        = parser.isSet(seed) ? parser.value(seed) : qEnvironmentVariable("SOAK_SEED");
    options.seed = seedText.isEmpty() ? std::random_device {}() : seedText.toULongLong(&ok);
    if (!ok) {
        std::fprintf(stderr, "soak: the seed must be a number\n");
        return std::nullopt;
    }
    return options;
}

bool waitForStartUp(const TfrmMain &window)
{
    const QDeadlineTimer deadline(StartUpMs);
    while (!window.startedUp() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return window.startedUp();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A box would wait for a click nobody gives; the soak notes it and fails instead.
    QStringList boxes;
    platform::SetMessageBoxHook([&boxes](const platform::MessageBoxRequest &request) {
        boxes.append(request.text);
        return request.defaultButton;
    });

    TimedApplication application(argc, argv);
    const std::optional<Options> options = parseOptions(application);
    if (!options)
        return 2;
    // The link library beside this program, as the tool binds it.
    if (!LoadLinkLibrary()) {
        std::fprintf(stderr, "soak: the link library did not load\n");
        return 2;
    }
    // A settings file of the soak's own: the tool's defaults, port COM1.
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "soak: no temporary folder\n");
        return 2;
    }
    platform::OverrideExecutablePath(work.filePath(QStringLiteral("VK280_View")));

    soak::SoakShared shared;
    FaultDriver driver(shared, work.path(), options->seed, options->seconds);
    const std::unique_ptr<QThread> driverThread(QThread::create([&driver] { driver.run(); }));
    driverThread->start();
    const QString link = driver.waitForModule();
    if (link.isEmpty()) {
        driverThread->wait();
        std::fprintf(stderr, "soak: %s\n", driver.result().failure.toUtf8().constData());
        return 2;
    }
    qputenv("KALVEX_COM1", QFile::encodeName(link));

    auto watchdog = std::make_unique<Watchdog>(
        shared, HangLimitMs,
        soak::NowMs() + std::int64_t(options->seconds + WindDownSeconds) * 1000);
    TfrmMain window;
    window.show();
    WindowWatch watch(window, shared,
                      soak::Bounds { BlockingBoundMs + BlockingSlackMs,
                                     CompletedCycleBoundMs + BlockingSlackMs,
                                     FailedSlowCycleBoundMs + BlockingSlackMs });
    const bool polling = waitForStartUp(window) && watch.startPolling(PollPeriodMs);
    const std::int64_t startMs = soak::NowMs();
    application.observe([&watch](QObject *receiver) { watch.begin(receiver); },
                        [&watch] { watch.end(); });
    driver.windowReady(polling);
    if (polling)
        application.exec();
    application.observe({}, {});
    const std::int64_t elapsedMs = soak::NowMs() - startMs;
    watchdog.reset();
    driverThread->wait();
    if (!polling) {
        std::fprintf(stderr, "soak: the window did not start polling\n");
        return 2;
    }

    SoakFigures figures;
    figures.seconds = options->seconds;
    figures.seed = options->seed;
    figures.periodMs = PollPeriodMs;
    figures.boundMs = BlockingBoundMs;
    figures.completedBoundMs = CompletedCycleBoundMs;
    figures.failedSlowBoundMs = FailedSlowCycleBoundMs;
    figures.slackMs = BlockingSlackMs;
    figures.memoryGrowthLimit = MemoryGrowthLimit;
    figures.elapsedMs = elapsedMs;
    figures.times = &watch.times();
    figures.shared = &shared;
    figures.driver = &driver.result();
    figures.boxes = boxes;
    figures.wrongReadings = watch.wrongReadings();
    figures.wrongReadingTexts = watch.wrongReadingTexts();
    const QStringList failures = SoakFailures(figures);
    PrintSoakReport(figures, failures);
    return failures.isEmpty() ? 0 : 1;
}
