// The main window's poll cycle against vk280-sim over a pty. Three loops take turns: the
// tool's own cycle (link library, tries, indicator, display), the same reads through the tool's
// link layer without the panels, and bare libmodbus doing them on the same pty. Then the sim
// holds each reply for its time on the wire at 19200 baud, and the cycles are set against
// that wire time.
#include "pollcycle.h"
#include "pollwindow.h"
#include "simprocess.h"
#include "turns.h"

#include "link/commerror.h"
#include "link/linklibrary.h"
#include "link/modbusparams.h"
#include "link/moduleio.h"
#include "link/registeraccess.h"
#include "link/registers.h"
#include "platform/executable.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr int baud = 19200;
constexpr int warmUpCycles = 50;
constexpr int freeBatch = 10;
constexpr int timedBatch = 3;
// The timed part runs this many times as long as one round of the part without wire timing.
constexpr int timedLengthFactor = 4;
constexpr double ratioGoal = 1.05;
constexpr double wireGoal = 0.05;

// The loops, in the order of the contenders.
enum Loop { Tool, LinkOnly, Raw };
constexpr std::array<const char *, 3> loopNames { "tool", "link layer only", "raw libmodbus" };

int fail(const QString &what)
{
    std::fprintf(stderr, "poll_bench: %s\n", qPrintable(what));
    return 1;
}

BenchClock::duration secondsOf(double seconds)
{
    return std::chrono::duration_cast<BenchClock::duration>(std::chrono::duration<double>(seconds));
}

bool warmUp(std::span<Contender> contenders, int cycles)
{
    for (Contender &contender : contenders) {
        for (int i = 0; i < cycles; ++i) {
            if (!contender.cycle())
                return false;
        }
    }
    return true;
}

void printTallies(std::span<const Tally> tallies)
{
    for (size_t loop = 0; loop < tallies.size(); ++loop)
        std::printf("  %-16s %9.1f cycles/s  %8.3f ms per cycle  (%ld cycles)\n", loopNames[loop],
                    tallies[loop].perSecond(), tallies[loop].secondsEach() * 1000,
                    tallies[loop].cycles);
}

// The poll's reads through the tool's link layer (tries, indicator), without the panels: what
// the tool's cycle costs beside the display.
bool linkLayerCycle()
{
    try {
        ReadModuleStatus();
        ReadRegister(RegModemState);
        ReadRegister(RegSlaveStatus);
        return true;
    } catch (const ECommError &) {
        return false;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The main window's poll cycle through the tool against raw libmodbus, to vk280-sim");
    parser.addHelpOption();
    parser.addOption({ "rounds", "rounds, each running every loop (default 5)", "n", "5" });
    parser.addOption({ "seconds", "seconds per round, all loops together (default 1)", "s", "1" });
    parser.process(app);
    const int rounds = std::max(1, parser.value("rounds").toInt());
    const double seconds = std::max(0.1, parser.value("seconds").toDouble());

    // The tool's own binding, from the folder of this executable as the tool's is.
    if (!LoadLinkLibrary())
        return fail("the link library cannot be bound");
    QStringList boxes;
    platform::SetMessageBoxHook([&boxes](const platform::MessageBoxRequest &request) {
        boxes.append(request.text);
        return request.defaultButton;
    });

    QTemporaryDir dir;
    if (!dir.isValid() || !QDir(dir.path()).mkpath("free") || !QDir(dir.path()).mkpath("timed"))
        return fail("no temporary directory");
    // No settings file there: the window starts with the defaults, port COM1.
    platform::OverrideExecutablePath(dir.filePath("VK280_View"));

    SimProcess freeSim(dir.filePath("free"));
    freeSim.setLogging(false);
    if (!freeSim.start())
        return fail(freeSim.errorString());
    freeSim.control("input 12");
    qputenv("KALVEX_COM1", QFile::encodeName(freeSim.linkPath()));

    PollWindow window;
    if (!window.isShown())
        return fail("the main window was not shown");
    if (!boxes.isEmpty())
        return fail("the window showed: " + boxes.join(" | "));
    RawPollCycle freeRaw(freeSim.linkPath().toStdString(), baud, ModbusParams.Station);
    if (!freeRaw.isOpen())
        return fail("libmodbus cannot open the sim's pty");
    std::array<Contender, 3> freeLoops { {
        { [&window] { return window.cycle(); }, {} },
        { linkLayerCycle, {} },
        { [&freeRaw] { return freeRaw(); }, {} },
    } };
    if (!warmUp(freeLoops, warmUpCycles))
        return fail("a warm-up cycle failed");
    // The cycles must have reached the display, or the figures mean nothing.
    const QString current = freeSim.control("get 1026");
    if (window.shownCurrent() != current)
        return fail(QString("the window shows %1, the module holds %2")
                        .arg(window.shownCurrent(), current));

    std::printf("Poll cycle (read 1024..1026, read 768, read 769), sim without wire timing\n");
    std::array<Tally, 3> totals;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        for (Contender &contender : freeLoops)
            contender.tally = {};
        if (!takeTurns(freeLoops, freeBatch, secondsOf(seconds)))
            return fail("a cycle failed during the run");
        ratios.push_back(freeLoops[Tool].tally.secondsEach() / freeLoops[Raw].tally.secondsEach());
        std::printf("  round %2d: tool %6.0f, link layer only %6.0f, raw libmodbus %6.0f "
                    "cycles/s; ratio tool / raw %.3f\n",
                    round + 1, freeLoops[Tool].tally.perSecond(),
                    freeLoops[LinkOnly].tally.perSecond(), freeLoops[Raw].tally.perSecond(),
                    ratios.back());
        for (size_t loop = 0; loop < freeLoops.size(); ++loop)
            totals[loop] += freeLoops[loop].tally;
    }
    // Batch by batch the loops met the same machine: the ratio of the totals is the figure,
    // the rounds show how much the machine wavered.
    const double ratio = totals[Tool].secondsEach() / totals[Raw].secondsEach();
    std::printf("\n");
    printTallies(totals);
    std::printf("  ratio tool / raw time %.3f (goal <= %.2f: %s; rounds from %.3f to %.3f); "
                "link layer only / raw %.3f\n\n",
                ratio, ratioGoal, ratio <= ratioGoal ? "met" : "missed",
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()),
                totals[LinkOnly].secondsEach() / totals[Raw].secondsEach());

    SimProcess timedSim(dir.filePath("timed"));
    timedSim.setLogging(false);
    if (!timedSim.start({ "--baud-timing", QString::number(baud) }))
        return fail(timedSim.errorString());
    // The window's port moves to the timed sim, re-opened as the port dialog does it.
    qputenv("KALVEX_COM1", QFile::encodeName(timedSim.linkPath()));
    if (!OpenPort(ModbusParams.PortName, ModbusParams.Baud, ModbusParams.Parity))
        return fail("the window cannot re-open COM1 on the timed sim");
    RawPollCycle timedRaw(timedSim.linkPath().toStdString(), baud, ModbusParams.Station);
    if (!timedRaw.isOpen())
        return fail("libmodbus cannot open the timed sim's pty");
    std::array<Contender, 3> timedLoops { {
        { [&window] { return window.cycle(); }, {} },
        { linkLayerCycle, {} },
        { [&timedRaw] { return timedRaw(); }, {} },
    } };
    if (!warmUp(timedLoops, 1))
        return fail("a warm-up cycle on the timed sim failed");
    if (!takeTurns(timedLoops, timedBatch, secondsOf(seconds * timedLengthFactor)))
        return fail("a cycle on the timed sim failed");

    const double limit = pollCycleWireSeconds(baud);
    std::array<Tally, 3> timedTallies;
    for (size_t loop = 0; loop < timedLoops.size(); ++loop)
        timedTallies[loop] = timedLoops[loop].tally;
    const auto over = [limit](const Tally &tally) {
        return tally.secondsEach() / limit - 1;
    };
    std::printf("The same with vk280-sim --baud-timing %d\n", baud);
    std::printf("  %-16s %9.1f cycles/s  %8.3f ms per cycle  (3 requests of 8 bytes, replies of "
                "11, 7 and 7 bytes, 11 bits a byte, no gap between frames)\n",
                "wire limit", 1 / limit, limit * 1000);
    printTallies(timedTallies);
    std::printf("  tool above the wire limit by %.1f %% (goal <= %.0f %%: %s); link layer only by "
                "%.1f %%, raw libmodbus by %.1f %%\n",
                over(timedTallies[Tool]) * 100, wireGoal * 100,
                over(timedTallies[Tool]) <= wireGoal ? "met" : "missed",
                over(timedTallies[LinkOnly]) * 100, over(timedTallies[Raw]) * 100);
    return 0;
}
