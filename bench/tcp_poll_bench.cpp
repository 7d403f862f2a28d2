// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's poll cycle to a module behind a Modbus TCP gateway: vk280-sim serving on
// the loopback, the window's port set to the gateway as the port dialog's "Сеть…" leaves it,
// the tool's loops against bare libmodbus on a TCP connection of its own to the same server.
#include "benchstart.h"
#include "pollrun.h"

#include "link/modbusparams.h"
#include "link/networkport.h"

#include <QApplication>
#include <QCommandLineParser>

#include <array>
#include <cstdio>

namespace {

constexpr int warmUpCycles = 50;
constexpr int batch = 10;

} // namespace

int main(int argc, char *argv[])
{
    PreferOffscreen();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const auto [rounds, seconds] = readRunLength(
        parser, app,
        "The main window's poll cycle over Modbus TCP through the tool against raw libmodbus, to "
        "vk280-sim's gateway on the loopback",
        "rounds, each running every loop", "seconds per round, all loops together");

    PollRig rig;
    if (const auto failure = rig.start("gateway", PollRig::Port::ModbusTcp))
        return BenchFailure(*failure);
    SimProcess &sim = rig.sim();
    PollWindow &window = rig.window();
    const QString gateway = sim.networkNames().value(0);
    if (ModbusParams.PortName != gateway)
        return BenchFailure(
            QString("the window polls %1, not the gateway %2").arg(ModbusParams.PortName, gateway));
    const auto address = ParseNetworkPortName(gateway);
    if (!address || address->framing != NetworkPort::Framing::ModbusTcp)
        return BenchFailure("the sim printed no Modbus TCP gateway: " + gateway);
    RawPollCycle raw
        = RawPollCycle::overTcp(address->host.toStdString(), address->port, ModbusParams.Station);
    if (!raw.isOpen())
        return BenchFailure("libmodbus cannot connect to " + gateway);
    PollLoops loops = pollLoops(window, raw);

    std::printf("Poll cycle (read 1024..1026, read 768, read 769) over Modbus TCP: the tool "
                "against raw libmodbus on the same server, %s\n\nValues unchanged\n",
                qPrintable(gateway));
    if (!warmUp(loops, warmUpCycles))
        return BenchFailure("a warm-up cycle failed");
    if (const auto mismatch = displayMismatch(window, sim))
        return BenchFailure(*mismatch);
    const auto unchanged = measure(loops, rounds, batch, secondsOf(seconds));
    if (!unchanged)
        return BenchFailure("a cycle failed during the run");

    const std::array<Target, 1> targets { { { "values unchanged, Modbus TCP loopback", 1.5,
                                              toolOverRaw(*unchanged) } } };
    printTargets(targets);
    return 0;
}
