// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's poll cycle against vk280-sim over a pty, the tool's loops against bare
// libmodbus on the same pty. Three runs: values that stay as they are, a current value that
// changes before every cycle, and a sim that holds each reply for its time on the wire at the
// port dialog's fastest speed.
#include "benchstart.h"
#include "pollrun.h"

#include "link/linklibrary.h"
#include "link/modbusparams.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>

#include <array>
#include <cstdio>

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

} // namespace

int main(int argc, char *argv[])
{
    PreferOffscreen();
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
        return BenchFailure(*failure);
    SimProcess &freeSim = rig.sim();
    PollWindow &window = rig.window();
    RawPollCycle freeRaw
        = RawPollCycle::overRtu(freeSim.linkPath().toStdString(), baud, ModbusParams.Station);
    if (!freeRaw.isOpen())
        return BenchFailure("libmodbus cannot open the sim's pty");
    PollLoops freeLoops = pollLoops(window, freeRaw);

    std::array<Target, 3> targets { {
        { "values unchanged", 1.5 },
        { "current changing every poll", 2.0 },
        { "values unchanged, --baud-timing 115200", 1.03 },
    } };

    std::printf("Poll cycle (read 1024..1026, read 768, read 769): the tool against raw "
                "libmodbus on the same pty\n\nValues unchanged, sim without wire timing\n");
    if (!warmUp(freeLoops, warmUpCycles))
        return BenchFailure("a warm-up cycle failed");
    if (const auto mismatch = displayMismatch(window, freeSim))
        return BenchFailure(*mismatch);
    const auto unchanged = measure(freeLoops, rounds, freeBatch, secondsOf(seconds));
    if (!unchanged)
        return BenchFailure("a cycle failed during the run");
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
        return BenchFailure("a warm-up cycle with a changing current failed");
    const auto changing = measure(freeLoops, rounds, freeBatch, secondsOf(seconds), changeCurrent);
    if (!changing)
        return BenchFailure("a cycle with a changing current failed during the run");
    targets[1].ratio = toolOverRaw(*changing);
    // The last change before the tool's last cycle may have come from another loop since.
    if (!window.cycle())
        return BenchFailure("a last cycle with a changing current failed");
    if (const auto mismatch = displayMismatch(window, freeSim))
        return BenchFailure(*mismatch);
    if (parser.isSet("grab") && !window.grab(parser.value("grab")))
        return BenchFailure("the picture of the window cannot be saved to " + parser.value("grab"));

    const QString timedFolder = rig.makeFolder("timed");
    if (timedFolder.isEmpty())
        return BenchFailure("no temporary directory");
    SimProcess timedSim(timedFolder);
    if (const auto failure
        = startQuietSim(timedSim, { "--baud-timing", QString::number(timedBaud) }))
        return BenchFailure(*failure);
    // The window's port moves to the timed sim at its speed, re-opened as the port dialog does.
    qputenv("KALVEX_COM1", QFile::encodeName(timedSim.linkPath()));
    ModbusParams.Baud = timedBaud;
    if (!OpenPort(ModbusParams.PortName, ModbusParams.Baud, ModbusParams.Parity))
        return BenchFailure("the window cannot re-open COM1 on the timed sim");
    RawPollCycle timedRaw
        = RawPollCycle::overRtu(timedSim.linkPath().toStdString(), timedBaud, ModbusParams.Station);
    if (!timedRaw.isOpen())
        return BenchFailure("libmodbus cannot open the timed sim's pty");
    PollLoops timedLoops = pollLoops(window, timedRaw);
    const double limit = pollCycleWireSeconds(timedBaud);
    std::printf("\nValues unchanged, vk280-sim --baud-timing %d (replies held %.3f ms per cycle: "
                "3 requests of 8 bytes, replies of 11, 7 and 7 bytes, 11 bits a byte)\n",
                timedBaud, limit * 1000);
    if (!warmUp(timedLoops, 1))
        return BenchFailure("a warm-up cycle on the timed sim failed");
    if (const auto mismatch = displayMismatch(window, timedSim))
        return BenchFailure(*mismatch);
    const auto timed
        = measure(timedLoops, rounds, timedBatch, secondsOf(seconds * timedLengthFactor));
    if (!timed)
        return BenchFailure("a cycle on the timed sim failed");
    targets[2].ratio = toolOverRaw(*timed);
    std::printf("  above the wire time: tool %.1f %%, link layer only %.1f %%, raw libmodbus "
                "%.1f %%\n",
                ((*timed)[Tool].secondsEach() / limit - 1) * 100,
                ((*timed)[LinkOnly].secondsEach() / limit - 1) * 100,
                ((*timed)[Raw].secondsEach() / limit - 1) * 100);

    printTargets(targets);
    return 0;
}
