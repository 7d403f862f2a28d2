// SPDX-License-Identifier: GPL-3.0-or-later
// What the traffic monitor costs the main window's poll cycle against vk280-sim over a pty:
// closed (nothing listens, the library's own entry point is bound), recording without a window,
// and open, taking turns in batches. Then the memory of an open monitor while far more
// transactions pass than its ring keeps.
#include "benchstart.h"
#include "turns.h"

#include "diagnostics/traffic/trafficlog.h"
#include "diagnostics/traffic/trafficmodel.h"
#include "diagnostics/traffic/trafficmonitor.h"
#include "link/linklibrary.h"
#include "link/modbusparams.h"
#include "link/registeraccess.h"
#include "link/traffic.h"
#include "sim/inprocesslink.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr int warmUpCycles = 50;
constexpr int batch = 50;
constexpr int markerCalls = 10'000'000;
constexpr int settleMs = 20;
// Ring fillings the memory run goes through; the figure is the growth after the first.
constexpr std::array<int, 4> fillings { 1, 2, 5, 10 };

enum State { Closed, Recording, Open };
constexpr std::array<const char *, 3> stateNames { "closed (nothing listens)",
                                                   "recording, no window", "monitor open" };

struct Target
{
    const char *what;
    double limit;
    double value;

    bool met() const { return value <= limit; }
};

// Resident memory of this process, KiB.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Puts the monitor and the link's listener in a state, outside the timed part.
class States
{
public:
    explicit States(TTrafficMonitor &monitor)
        : monitor(monitor)
    { }

    void enter(State state)
    {
        if (state == current)
            return;
        monitor.hide();
        SetTrafficSink({});
        if (state == Recording)
            SetTrafficSink([this](const TrafficRecord &record) { log.append(record); });
        if (state == Open)
            monitor.show();
        // The showing's first paint stays out of the timed cycles.
        const QDeadlineTimer settled(settleMs);
        while (!settled.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, settleMs);
        current = state;
    }

private:
    TTrafficMonitor &monitor;
    TrafficLog log { TTrafficMonitor::RingRows };
    State current = Closed;
};

// The loops take turns batch by batch, each batch in its own state; a lap's leader moves on.
bool measure(States &states, PollWindow &window, BenchClock::duration length,
             std::array<Tally, 3> &tallies)
{
    const auto end = BenchClock::now() + length;
    for (int leader = 0; BenchClock::now() < end; leader = (leader + 1) % 3) {
        for (int i = 0; i < 3; ++i) {
            const State state = State((leader + i) % 3);
            states.enter(state);
            const auto start = BenchClock::now();
            for (int cycle = 0; cycle < batch; ++cycle) {
                if (!window.cycle())
                    return false;
            }
            tallies[state].time += BenchClock::now() - start;
            tallies[state].cycles += batch;
        }
    }
    return true;
}

// What a closed monitor leaves in every library call of a register access: the try marker.
double markerNanoseconds()
{
    const auto start = BenchClock::now();
    for (int i = 0; i < markerCalls; ++i) {
        const TrafficTry marker(quint16(i % 3 + 1));
    }
    return std::chrono::duration<double, std::nano>(BenchClock::now() - start).count()
        / markerCalls;
}

} // namespace

int main(int argc, char *argv[])
{
    PreferOffscreen();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const auto [rounds, seconds]
        = readRunLength(parser, app, "The traffic monitor's cost to the poll cycle, and its memory",
                        "rounds of the poll run", "seconds per round, all states together",
                        { { "grab", "save a picture of the open monitor to <file>", "file" } });

    PollRig rig;
    if (const auto failure = rig.start("sim"))
        return BenchFailure(*failure);
    PollWindow &window = rig.window();
    const invoke_modb_fn library = LinkLibrary().invoke_modb;
    TTrafficMonitor monitor;
    monitor.resize(1000, 560);
    States states(monitor);

    std::printf("Poll cycle (read 1024..1026, read 768, read 769) to vk280-sim on a pty, "
                "traffic monitor closed, recording without a window, and open\n");
    for (State state : { Closed, Recording, Open }) {
        states.enter(state);
        for (int i = 0; i < warmUpCycles; ++i) {
            if (!window.cycle())
                return BenchFailure("a warm-up cycle failed");
        }
    }
    std::array<Tally, 3> totals;
    for (int round = 0; round < rounds; ++round) {
        std::array<Tally, 3> tallies;
        if (!measure(states, window,
                     std::chrono::duration_cast<BenchClock::duration>(
                         std::chrono::duration<double>(seconds)),
                     tallies))
            return BenchFailure("a cycle failed during the run");
        std::printf("  round %2d: closed %6.0f, recording %6.0f, open %6.0f cycles/s\n", round + 1,
                    tallies[Closed].perSecond(), tallies[Recording].perSecond(),
                    tallies[Open].perSecond());
        for (size_t i = 0; i < totals.size(); ++i)
            totals[i] += tallies[i];
    }
    for (size_t i = 0; i < totals.size(); ++i)
        std::printf("  %-26s %9.1f cycles/s  %8.3f ms per cycle  (%ld cycles)\n", stateNames[i],
                    totals[i].perSecond(), totals[i].secondsEach() * 1000, totals[i].cycles);
    states.enter(Closed);
    const bool ownEntryPoint = LinkLibrary().invoke_modb == library;
    const double marker = markerNanoseconds();
    std::printf("  closed: the library's own invoke_modb is bound: %s; the try marker costs "
                "%.1f ns a library call\n",
                ownEntryPoint ? "yes" : "NO", marker);
    if (parser.isSet("grab")) {
        states.enter(Open);
        if (!monitor.grab().save(parser.value("grab")))
            return BenchFailure("the picture of the monitor cannot be saved to "
                                + parser.value("grab"));
        states.enter(Closed);
    }

    // Memory: the open monitor against the in-process module, many times its ring.
    std::printf("\nMemory of the open monitor (ring of %d rows) as transactions pass, in-process "
                "module\n",
                TTrafficMonitor::RingRows);
    sim::InProcessLink inProcess;
    BindLinkLibrary(sim::InProcessLink::entryPoints());
    LinkLibrary().init_comm("COM1", ModbusParams.Baud, ModbusParams.Parity);
    states.enter(Open);
    long passed = 0;
    long afterFirst = 0;
    long last = 0;
    for (int filling : fillings) {
        const long until = long(filling) * TTrafficMonitor::RingRows;
        quint16 values[3] {};
        for (; passed < until; ++passed) {
            ReadRegisters(1024, 3, values);
            if (passed % 1000 == 0) {
                // The module's own record of the calls is not what is measured here.
                inProcess.clearCalls();
                QCoreApplication::processEvents();
            }
        }
        monitor.tmRefreshTimer();
        QCoreApplication::processEvents();
        last = residentKiB();
        if (filling == fillings.front())
            afterFirst = last;
        std::printf("  %7ld transactions: %5d rows kept, RSS %7ld KiB\n", passed,
                    monitor.model().log().size(), last);
    }
    states.enter(Closed);

    const double markerShare = 3 * marker * 1e-9 / totals[Closed].secondsEach() * 100;
    std::array<Target, 2> targets { {
        { "closed: try marker, % of a cycle", 0.1, markerShare },
        { "RSS growth after the first filling, MiB", 1.0, double(last - afterFirst) / 1024 },
    } };
    std::printf("\nTraffic monitor:\n");
    std::printf("  %-42s %7s  %s\n", "closed: library's own entry point bound",
                ownEntryPoint ? "yes" : "no", ownEntryPoint ? "PASS" : "MISS");
    for (const Target &target : targets)
        std::printf("  %-42s %7.3f  target <= %.2f  %s\n", target.what, target.value, target.limit,
                    target.met() ? "PASS" : "MISS");
    // What watching costs is shown, not judged: it is the price of the rows and the paints.
    std::printf("  %-42s %7.3f\n  %-42s %7.3f\n", "recording without a window / closed",
                totals[Recording].secondsEach() / totals[Closed].secondsEach(),
                "monitor open / closed", totals[Open].secondsEach() / totals[Closed].secondsEach());
    return 0;
}
