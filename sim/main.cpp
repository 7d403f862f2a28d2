// SPDX-License-Identifier: GPL-3.0-or-later
// vk280-sim: virtual VK (7)280 modules answering Modbus RTU on a pseudo-terminal, and over TCP on
// the loopback as a gateway would. Prints the pty's path and the network port names, one a
// line, then serves until SIGINT or SIGTERM.
#include "sim/control.h"
#include "sim/controlserver.h"
#include "sim/faults.h"
#include "sim/filedescriptor.h"
#include "sim/registermap.h"
#include "sim/rtuslave.h"
#include "sim/simoptions.h"
#include "sim/statefile.h"
#include "sim/tcpslave.h"
#include "sim/virtualmodule.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Write end of the wake pipe, used by the signal handler; it is set before the handlers are
// installed, so the handler never writes to -1.
int signalPipe = -1;

timespec timespecOf(Clock::duration duration)
{
    // floor keeps the nanosecond part non-negative: 1.25 s gives { 1, 250000000 }.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(duration);
    const auto nanoseconds
        = std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
    return { time_t(seconds.count()), long(nanoseconds.count()) };
}

void onSignal(int)
{
    const char byte = 1;
    // write is async-signal-safe and the pipe is non-blocking, so a full pipe drops the byte
    // instead of blocking the handler; one pending byte is enough to wake the loop.
    [[maybe_unused]] const ssize_t ignored = write(signalPipe, &byte, 1);
}

void installSignalHandlers()
{
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    // sa_flags stays zero, so there is no SA_RESTART: a signal interrupts ppoll with EINTR, which
    // the loop tolerates, and the byte in the pipe then ends it.
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Ignoring SIGPIPE makes a write to a closed socket fail with EPIPE instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
}

// A module's link settings as given on the command line.
void applyStation(sim::VirtualModule &module, const sim::StationOption &station)
{
    std::vector<std::pair<uint16_t, uint16_t>> values { { sim::reg::Station,
                                                          uint16_t(station.station) } };
    if (station.baud)
        values.push_back({ sim::reg::Baud, uint16_t(*station.baud / 100) });
    if (station.parity)
        values.push_back({ sim::reg::Parity, *station.parity });
    module.loadNonVolatile(values);
}

// The first module loads the EEPROM file if there is one (a missing file starts from the
// factory values) and takes the input current; the others start from the factory values.
bool prepareModule(sim::VirtualModule &module, const sim::SimOptions &options)
{
    // access only tells whether the file exists; a file that exists but cannot be loaded fails in
    // loadStateFile and stops the start.
    if (!options.state.empty() && access(options.state.c_str(), F_OK) == 0) {
        std::string error;
        if (!sim::loadStateFile(options.state, module, error)) {
            std::cerr << "vk280-sim: " << error << '\n';
            return false;
        }
    }
    // The command-line settings come after the file, so they override what it holds.
    if (!options.stations.empty())
        applyStation(module, options.stations.front());
    if (options.inputMa)
        module.setInputCurrent(*options.inputMa);
    return true;
}

int run(const sim::SimOptions &options)
{
    // A deque: the modules stay where they are while the line holds pointers to them.
    std::deque<sim::VirtualModule> modules(std::max<size_t>(options.stations.size(), 1));
    sim::VirtualModule &module = modules.front();
    if (!prepareModule(module, options))
        return 1;
    // The RTU line always starts with the first module; each further station option adds a module,
    // in order.
    std::vector<sim::RtuSlave::Module> line { { &module, false } };
    for (size_t i = 1; i < options.stations.size(); ++i) {
        applyStation(modules[i], options.stations[i]);
        line.push_back({ &modules[i], false });
    }
    // ownSpeedOnly is set only for a station given with an explicit speed; with no stations the
    // single module keeps false.
    for (size_t i = 0; i < options.stations.size(); ++i)
        line[i].ownSpeedOnly = options.stations[i].baud.has_value();
    sim::Faults faults;
    // Control commands act on the first module only, and the faults are shared by every slave and
    // gateway.
    sim::Control control(module, faults);
    std::ofstream logFile;
    if (!options.log.empty()) {
        // Truncated on open, so each run starts a fresh log.
        logFile.open(options.log, std::ios::trunc);
        if (!logFile) {
            std::cerr << "vk280-sim: cannot write " << options.log << '\n';
            return 1;
        }
    }

    int pipeFds[2];
    // O_NONBLOCK is for the signal handler; O_CLOEXEC keeps the pipe out of any executed program.
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    const sim::FileDescriptor wakeRead(pipeFds[0]);
    const sim::FileDescriptor wakeWrite(pipeFds[1]);
    signalPipe = wakeWrite.get();
    installSignalHandlers();

    std::ostream *log = options.log.empty() ? nullptr : &logFile;
    // The gateways reach every module; the RTU slave reaches them through `line`.
    std::vector<sim::VirtualModule *> all;
    for (sim::VirtualModule &each : modules)
        all.push_back(&each);
    std::unique_ptr<sim::RtuSlave> slave;
    // Without a link name there is no pty slave and no path is printed.
    if (!options.link.empty())
        slave = std::make_unique<sim::RtuSlave>(
            std::move(line), faults, sim::RtuSlave::Options { options.link, options.baudTiming },
            log);
    // The gateways: Modbus TCP, then RTU over TCP, as the port names are printed.
    std::vector<std::unique_ptr<sim::TcpSlave>> gateways;
    std::vector<std::string> gatewayNames;
    if (options.tcpPort) {
        gateways.push_back(std::make_unique<sim::TcpSlave>(
            all, faults, sim::TcpSlave::Framing::ModbusTcp, *options.tcpPort, log));
        gatewayNames.push_back("tcp:127.0.0.1:" + std::to_string(gateways.back()->port()));
    }
    if (options.rtuTcpPort) {
        gateways.push_back(std::make_unique<sim::TcpSlave>(all, faults, sim::TcpSlave::Framing::Rtu,
                                                           *options.rtuTcpPort, log));
        gatewayNames.push_back("rtu-tcp:127.0.0.1:" + std::to_string(gateways.back()->port()));
    }
    std::unique_ptr<sim::ControlServer> controlServer;
    if (!options.control.empty())
        controlServer = std::make_unique<sim::ControlServer>(options.control, control);

    // Generation of the non-volatile state at the last save; saveIfChanged writes only when the
    // module's generation differs from it.
    uint64_t savedGeneration = module.nonVolatileGeneration();
    const auto save = [&]() -> std::string {
        // The generation is taken before writing, so a failed save is not retried until the state
        // changes again.
        savedGeneration = module.nonVolatileGeneration();
        std::string error;
        return sim::saveStateFile(options.state, module, error) ? std::string() : error;
    };
    const auto saveIfChanged = [&]() {
        if (options.state.empty() || module.nonVolatileGeneration() == savedGeneration)
            return;
        if (const std::string error = save(); !error.empty())
            std::cerr << "vk280-sim: " << error << '\n';
    };
    if (!options.state.empty())
        control.setSaveHandler(save);
    // The EEPROM file is up to date before the reply to a write leaves.
    if (slave)
        slave->setServedHandler(saveIfChanged);
    for (const auto &gateway : gateways)
        gateway->setServedHandler(saveIfChanged);

    if (slave)
        std::cout << slave->ptyPath() << '\n';
    for (const std::string &name : gatewayNames)
        std::cout << name << '\n';
    // Flushed so that a process reading the names gets them before the loop starts waiting.
    std::cout << std::flush;

    const Clock::time_point start = Clock::now();
    const auto syncClock = [&](Clock::time_point now) {
        const auto elapsed
            = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
        for (sim::VirtualModule &each : modules)
            each.advance(elapsed - each.now());
    };
    for (;;) {
        // fds[0] is always the wake pipe and fds[1] the pty when there is a slave; the control and
        // gateway slices are found by the offsets recorded below.
        std::vector<pollfd> fds { { wakeRead.get(), POLLIN, 0 } };
        if (slave)
            fds.push_back({ slave->fd(), POLLIN, 0 });
        const size_t controlFrom = fds.size();
        if (controlServer)
            controlServer->appendPollFds(fds);
        std::vector<size_t> gatewayFrom;
        for (const auto &gateway : gateways) {
            gatewayFrom.push_back(fds.size());
            gateway->appendPollFds(fds);
        }
        // One offset past the last gateway closes the last slice, so gateway i owns
        // [gatewayFrom[i], gatewayFrom[i + 1]) and the control server's slice ends at
        // gatewayFrom.front().
        gatewayFrom.push_back(fds.size());
        // Woken to the nanosecond: whole milliseconds would hold a reply up to a millisecond
        // past its wire time, a few percent of a poll at 19200 baud.
        std::vector<Clock::time_point> wakes;
        if (slave) {
            if (const auto due = slave->nextWake())
                wakes.push_back(*due);
        }
        for (const auto &gateway : gateways) {
            if (const auto due = gateway->nextWake())
                wakes.push_back(*due);
        }
        std::optional<timespec> timeout;
        // The earliest due wake, clamped at zero when already past; with no wakes the timeout
        // stays empty and ppoll waits without limit.
        if (!wakes.empty())
            timeout
                = timespecOf(std::max(*std::min_element(wakes.begin(), wakes.end()) - Clock::now(),
                                      Clock::duration::zero()));
        if (ppoll(fds.data(), fds.size(), timeout ? &*timeout : nullptr, nullptr) < 0
            && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "ppoll");
        // Any event on the wake pipe, written on SIGINT or SIGTERM, leaves the loop.
        if (fds[0].revents != 0)
            break;
        const Clock::time_point now = Clock::now();
        // Module clocks are brought up to now before any slave handles input or timers.
        syncClock(now);
        if (slave) {
            if (fds[1].revents != 0)
                slave->onReadable(now);
            // Timers run on every pass, also when ppoll returned for another descriptor.
            slave->onTimer(now);
        }
        if (controlServer)
            controlServer->service(
                { fds.begin() + long(controlFrom), fds.begin() + long(gatewayFrom.front()) });
        for (size_t i = 0; i < gateways.size(); ++i) {
            gateways[i]->service(
                { fds.begin() + long(gatewayFrom[i]), fds.begin() + long(gatewayFrom[i + 1]) },
                now);
            gateways[i]->onTimer(now);
        }
        // Catches non-volatile changes made outside a served request, such as by a control
        // command.
        saveIfChanged();
    }
    // A last save after the signal, so no change since the last pass is lost.
    saveIfChanged();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // argv[0] is left out of the parsed arguments.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string error;
    const auto options = sim::parseOptions(args, error);
    if (!options) {
        std::cerr << "vk280-sim: " << error << '\n' << sim::Usage;
        // Status 2 for a bad command line, 1 for a failure while running, 0 otherwise.
        return 2;
    }
    if (options->help) {
        std::cout << sim::Usage << '\n' << sim::Help;
        return 0;
    }
    try {
        // Exceptions out of run, such as a failed pipe2 or ppoll, end the program with status 1.
        return run(*options);
    } catch (const std::exception &e) {
        std::cerr << "vk280-sim: " << e.what() << '\n';
        return 1;
    }
}
