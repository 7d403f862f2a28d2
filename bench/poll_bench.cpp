// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's poll cycle against vk280-sim over a pty. Three loops take turns: the
// tool's own cycle (link library, tries, indicator, display), the same reads through the tool's
// link layer without the panels, and bare libmodbus doing them on the same pty. Three runs set
// the tool against bare libmodbus: values that stay as they are, a current value that changes
// before every cycle, and a sim that holds each reply for its time on the wire at the port
// dialog's fastest speed.
#include "benchstart.h"
#include "pollcycle.h"
#include "simprocess.h"
#include "turns.h"

#include "link/commerror.h"
#include "link/linklibrary.h"
#include "link/modbusparams.h"
#include "link/moduleio.h"
#include "link/registeraccess.h"
#include "link/registers.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The tool's default speed; without wire timing it only matters to termios.
constexpr int baud = 19200;
constexpr int timedBaud = 115200;
constexpr int warmUpCycles = 50;
constexpr int freeBatch = 10;
constexpr int timedBatch = 3;
// Each round of the wire-timed run lasts this many times as long as one without: its cycles
// are fifty times longer, and the figure is read to the percent.
constexpr int timedLengthFactor = 3;

// The current values the changing run pins in register 1026, one after the other: they all
// have five digits, as a live 4..20 mA reading in microamperes mostly does.
constexpr quint16 firstChangingValue = 10000;
constexpr quint16 changingValues = 10000;

// The loops, in the order of the contenders.
enum Loop { Tool, LinkOnly, Raw };
constexpr std::array<const char *, 3> loopNames { "tool", "link layer only", "raw libmodbus" };

struct Target
{
    const char *what;
    double limit;
    double ratio = 0;

    bool met() const { return ratio <= limit; }
};

int fail(const QString &what)
{
    std::fprintf(stderr, "poll_bench: %s\n", qPrintable(what));
    return 1;
}

BenchClock::duration secondsOf(double seconds)
{
    return std::chrono::duration_cast<BenchClock::duration>(std::chrono::duration<double>(seconds));
}

bool warmUp(std::span<Contender> contenders, int cycles, const Cycle &between = {})
{
    for (Contender &contender : contenders) {
        for (int i = 0; i < cycles; ++i) {
            if ((between && !between()) || !contender.cycle())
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

// Runs the loops round after round and prints each round and the totals. Batch by batch the
// loops met the same machine: the ratio tool / raw of the totals is the figure, the rounds show
// how much the machine wavered. Nothing when a cycle failed.
std::optional<std::array<Tally, 3>> measure(std::span<Contender> loops, int rounds, int batch,
                                            BenchClock::duration length, const Cycle &between = {})
{
    std::array<Tally, 3> totals;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        for (Contender &contender : loops)
            contender.tally = {};
        if (!takeTurns(loops, batch, length, between))
            return std::nullopt;
        ratios.push_back(loops[Tool].tally.secondsEach() / loops[Raw].tally.secondsEach());
        std::printf("  round %2d: tool %6.0f, link layer only %6.0f, raw libmodbus %6.0f "
                    "cycles/s; tool / raw %.3f\n",
                    round + 1, loops[Tool].tally.perSecond(), loops[LinkOnly].tally.perSecond(),
                    loops[Raw].tally.perSecond(), ratios.back());
        for (size_t loop = 0; loop < loops.size(); ++loop)
            totals[loop] += loops[loop].tally;
    }
    printTallies(totals);
    std::printf("  tool / raw %.3f (rounds from %.3f to %.3f); link layer only / raw %.3f\n",
                totals[Tool].secondsEach() / totals[Raw].secondsEach(),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()),
                totals[LinkOnly].secondsEach() / totals[Raw].secondsEach());
    return totals;
}

double toolOverRaw(const std::array<Tally, 3> &totals)
{
    return totals[Tool].secondsEach() / totals[Raw].secondsEach();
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

// The window must show what the module holds, or the figures mean nothing.
std::optional<QString> displayMismatch(const PollWindow &window, const SimProcess &sim)
{
    const QString current = sim.control("get 1026");
    if (window.shownCurrent() == current)
        return std::nullopt;
    return QString("the window shows %1, the module holds %2").arg(window.shownCurrent(), current);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const auto [rounds, seconds] = readRunLength(
        parser, app,
        "The main window's poll cycle through the tool against raw libmodbus, to vk280-sim",
        "rounds of each run, each running every loop", "seconds per round, all loops together",
        { { "grab", "save a picture of the main window after the changing run to <file>",
            "file" } });

    PollRig rig;
    if (const auto failure = rig.start("free"))
        return fail(*failure);
    SimProcess &freeSim = rig.sim();
    PollWindow &window = rig.window();
    RawPollCycle freeRaw(freeSim.linkPath().toStdString(), baud, ModbusParams.Station);
    if (!freeRaw.isOpen())
        return fail("libmodbus cannot open the sim's pty");
    std::array<Contender, 3> freeLoops { {
        { [&window] { return window.cycle(); }, {} },
        { linkLayerCycle, {} },
        { [&freeRaw] { return freeRaw(); }, {} },
    } };

    std::array<Target, 3> targets { {
        { "values unchanged", 1.5 },
        { "current changing every poll", 2.0 },
        { "values unchanged, --baud-timing 115200", 1.03 },
    } };

    std::printf("Poll cycle (read 1024..1026, read 768, read 769): the tool against raw "
                "libmodbus on the same pty\n\nValues unchanged, sim without wire timing\n");
    if (!warmUp(freeLoops, warmUpCycles))
        return fail("a warm-up cycle failed");
    if (const auto mismatch = displayMismatch(window, freeSim))
        return fail(*mismatch);
    const auto unchanged = measure(freeLoops, rounds, freeBatch, secondsOf(seconds));
    if (!unchanged)
        return fail("a cycle failed during the run");
    targets[0].ratio = toolOverRaw(*unchanged);

    // A new current value before every cycle of every loop, pinned through the control socket
    // outside the timed part: the tool's cycle always has a changed value to paint.
    std::printf("\nCurrent value changing every poll (set 1026 before each cycle, not timed)\n");
    int changes = 0;
    const Cycle changeCurrent = [&freeSim, &changes] {
        const quint16 value = firstChangingValue + quint16(changes++ % changingValues);
        return freeSim.control(QString("set 1026 %1").arg(value)) == "ok";
    };
    if (!warmUp(freeLoops, warmUpCycles, changeCurrent))
        return fail("a warm-up cycle with a changing current failed");
    const auto changing = measure(freeLoops, rounds, freeBatch, secondsOf(seconds), changeCurrent);
    if (!changing)
        return fail("a cycle with a changing current failed during the run");
    targets[1].ratio = toolOverRaw(*changing);
    // The last change before the tool's last cycle may have come from another loop since.
    if (!window.cycle())
        return fail("a last cycle with a changing current failed");
    if (const auto mismatch = displayMismatch(window, freeSim))
        return fail(*mismatch);
    if (parser.isSet("grab") && !window.grab(parser.value("grab")))
        return fail("the picture of the window cannot be saved to " + parser.value("grab"));

    const QString timedFolder = rig.makeFolder("timed");
    if (timedFolder.isEmpty())
        return fail("no temporary directory");
    SimProcess timedSim(timedFolder);
    if (const auto failure
        = startQuietSim(timedSim, { "--baud-timing", QString::number(timedBaud) }))
        return fail(*failure);
    // The window's port moves to the timed sim at its speed, re-opened as the port dialog does.
    qputenv("KALVEX_COM1", QFile::encodeName(timedSim.linkPath()));
    ModbusParams.Baud = timedBaud;
    if (!OpenPort(ModbusParams.PortName, ModbusParams.Baud, ModbusParams.Parity))
        return fail("the window cannot re-open COM1 on the timed sim");
    RawPollCycle timedRaw(timedSim.linkPath().toStdString(), timedBaud, ModbusParams.Station);
    if (!timedRaw.isOpen())
        return fail("libmodbus cannot open the timed sim's pty");
    std::array<Contender, 3> timedLoops { {
        { [&window] { return window.cycle(); }, {} },
        { linkLayerCycle, {} },
        { [&timedRaw] { return timedRaw(); }, {} },
    } };
    const double limit = pollCycleWireSeconds(timedBaud);
    std::printf("\nValues unchanged, vk280-sim --baud-timing %d (replies held %.3f ms per cycle: "
                "3 requests of 8 bytes, replies of 11, 7 and 7 bytes, 11 bits a byte)\n",
                timedBaud, limit * 1000);
    if (!warmUp(timedLoops, 1))
        return fail("a warm-up cycle on the timed sim failed");
    if (const auto mismatch = displayMismatch(window, timedSim))
        return fail(*mismatch);
    const auto timed
        = measure(timedLoops, rounds, timedBatch, secondsOf(seconds * timedLengthFactor));
    if (!timed)
        return fail("a cycle on the timed sim failed");
    targets[2].ratio = toolOverRaw(*timed);
    std::printf("  above the wire time: tool %.1f %%, link layer only %.1f %%, raw libmodbus "
                "%.1f %%\n",
                ((*timed)[Tool].secondsEach() / limit - 1) * 100,
                ((*timed)[LinkOnly].secondsEach() / limit - 1) * 100,
                ((*timed)[Raw].secondsEach() / limit - 1) * 100);

    std::printf("\nPoll cycle, tool / raw libmodbus:\n");
    for (const Target &target : targets)
        std::printf("  %-40s %6.3f  target <= %.2f  %s\n", target.what, target.ratio, target.limit,
                    target.met() ? "PASS" : "MISS");
    return 0;
}
