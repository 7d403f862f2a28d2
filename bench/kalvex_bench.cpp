// SPDX-License-Identifier: GPL-3.0-or-later
// Three-register reads per second from vk280-sim over a pty: through libkalvex and through a
// bare libmodbus loop on the same pty, taking turns, so the library's own cost shows as the
// ratio of the two. The check for stale input libkalvex makes before every request is also
// timed alone.
#include "bareexchange.h"
#include "kalvexlibrary.h"
#include "simprocess.h"
#include "turns.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <modbus.h>
#include <sys/ioctl.h>
#include <vector>

namespace {

constexpr int station = 1;
constexpr int firstRegister = 1024; // the poll block 1024..1026
constexpr int registerCount = 3;
constexpr int baud = 19200;
constexpr int warmUpReads = 200;
constexpr int batchReads = 20;
constexpr double goal = 0.95;
constexpr int checks = 20000;

// Mean time of the check for stale input libkalvex makes before every request, on the open
// line with nothing waiting (a flush follows only when something is).
double inputCheckMicroseconds(modbus_t *line)
{
    const int fd = modbus_get_socket(line);
    const auto start = BenchClock::now();
    for (int i = 0; i < checks; ++i) {
        int waiting = 0;
        ioctl(fd, FIONREAD, &waiting);
    }
    const std::chrono::duration<double, std::micro> spent = BenchClock::now() - start;
    return spent.count() / checks;
}

int fail(const char *what)
{
    std::fprintf(stderr, "kalvex_bench: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("libkalvex against raw libmodbus, reads of 1024..1026");
    parser.addHelpOption();
    parser.addOption({ "rounds", "rounds, each running both loops (default 10)", "n", "10" });
    parser.addOption({ "seconds", "seconds per round, both loops together (default 1)", "s", "1" });
    parser.process(app);
    const int rounds = std::max(1, parser.value("rounds").toInt());
    const double seconds = std::max(0.1, parser.value("seconds").toDouble());

    QTemporaryDir dir;
    if (!dir.isValid())
        return fail("no temporary directory");
    SimProcess sim(dir.path());
    sim.setLogging(false);
    if (!sim.start())
        return fail(qPrintable(sim.errorString()));
    const std::string link = sim.linkPath().toStdString();

    QString error;
    const KalvexEntryPoints *kalvex = loadKalvex(&error);
    if (!kalvex)
        return fail(qPrintable(error));
    // Even parity, as the tool's default settings ask.
    if (kalvex->init_comm(link.c_str(), baud, 2) != 0)
        return fail("libkalvex cannot open the sim's pty");
    kalvex->SetTout(500);
    uint16_t kalvexData[registerCount];
    const Cycle kalvexRead = [&] {
        return kalvex->invoke_modb(station, 3, firstRegister, registerCount, kalvexData) == 0;
    };

    modbus_t *raw = modbus_new_rtu(link.c_str(), baud, 'N', 8, 1);
    if (!raw || modbus_connect(raw) != 0)
        return fail("libmodbus cannot open the sim's pty");
    modbus_set_slave(raw, station);
    modbus_set_response_timeout(raw, 0, 500'000);
    uint16_t rawData[registerCount];
    const Cycle rawRead = [&] {
        return modbus_read_registers(raw, firstRegister, registerCount, rawData) == registerCount;
    };

    for (int i = 0; i < warmUpReads; ++i) {
        if (!kalvexRead() || !rawRead())
            return fail("a warm-up read failed");
    }

    // Short batches of each loop take turns, so whatever else the machine is doing falls on
    // both alike.
    Tally allKalvex;
    Tally allRaw;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        std::array<Contender, 2> loops { Contender { kalvexRead, {} }, Contender { rawRead, {} } };
        if (!takeTurns(loops, batchReads,
                       std::chrono::duration_cast<BenchClock::duration>(
                           std::chrono::duration<double>(seconds))))
            return fail("a read failed during the run");
        const Tally &kalvexTally = loops[0].tally;
        const Tally &rawTally = loops[1].tally;
        ratios.push_back(kalvexTally.perSecond() / rawTally.perSecond());
        std::printf("round %2d: libkalvex %7.0f reads/s, raw libmodbus %7.0f reads/s, ratio %.3f\n",
                    round + 1, kalvexTally.perSecond(), rawTally.perSecond(), ratios.back());
        allKalvex += kalvexTally;
        allRaw += rawTally;
    }
    const double checkUs = inputCheckMicroseconds(raw);
    modbus_close(raw);
    modbus_free(raw);
    kalvex->init_comm("", baud, 0); // closes the port

    const auto bare = bareExchangeMicroseconds(link, station, firstRegister, registerCount, 2000);
    if (!bare)
        return fail("the bare exchange with the sim failed");

    // Over the whole run both loops met the same machine, batch by batch: the ratio of the
    // totals is the figure; the rounds show how much the machine wavered.
    const double kalvexRate = allKalvex.perSecond();
    const double rawRate = allRaw.perSecond();
    const double ratio = kalvexRate / rawRate;
    std::printf("\nlibkalvex       %8.0f reads/s\n", kalvexRate);
    std::printf("raw libmodbus   %8.0f reads/s\n", rawRate);
    std::printf("ratio           %8.3f (goal >= %.2f: %s; rounds from %.3f to %.3f)\n", ratio, goal,
                ratio >= goal ? "met" : "missed", *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("input check     %8.2f us before each request (%.2f %% of a libkalvex read)\n",
                checkUs, checkUs * kalvexRate / 1e4);
    std::printf("sim round trip  %8.1f us per request (bare request and reply on the pty, no "
                "Modbus library)\n",
                *bare);
    return 0;
}
