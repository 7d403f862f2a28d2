// SPDX-License-Identifier: GPL-3.0-or-later
// The modules' serial line on a pseudo-terminal: clients open the slave side (through a
// symlink) and talk Modbus RTU to the modules on it, each answering its own station. The slave side
// stays open here, so clients can come and go without the pty closing under them.
//
// Requests are framed by the silent interval of 3.5 character times (11 bits each) at the
// --baud-timing speed, or at 19200 baud without it; above 19200 baud it is 1.75 ms.
// A reply held back (delay, --baud-timing) keeps the module busy. A real half-duplex module
// would hear nothing while it talks; the pty is full duplex and the sim hears every byte, so
// requests that come meanwhile are framed as they come and served in turn once the held reply
// has left (up to MaxQueued of them; more are thrown away as overrun). A late reply (the `late`
// fault) holds nothing back: the module goes on serving, and the late reply leaves at its time,
// between the others.
//
// A module that listens at its own speed only answers while the speed a client set on the pty
// is the one in force in its register 258; the others answer at any speed. A pty carries no
// parity, so parity never keeps a module from answering.
#pragma once

#include "sim/faults.h"
#include "sim/filedescriptor.h"
#include "sim/rtuframe.h"
#include "sim/rtuframer.h"
#include "sim/virtualmodule.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sim {

class RtuSlave
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr size_t MaxQueued = 32;

    struct Options
    {
        std::string linkPath;
        unsigned baudTiming = 0; // 0: replies leave at once
    };

    struct Module
    {
        VirtualModule *module;
        bool ownSpeedOnly = false;
    };

    // The modules share the line, the faults and one clock (the first module's, for the log);
    // the caller keeps their clocks together. Throws std::system_error when the pty or the
    // symlink cannot be made.
    RtuSlave(std::vector<Module> modules, Faults &faults, Options options, std::ostream *log);
    ~RtuSlave();
    RtuSlave(const RtuSlave &) = delete;
    RtuSlave &operator=(const RtuSlave &) = delete;

    // Called after the module served a request and before its reply leaves.
    void setServedHandler(std::function<void()> handler) { served_ = std::move(handler); }

    const std::string &ptyPath() const { return ptyPath_; }
    int fd() const { return master_.get(); }

    // The caller brings the module clock up to date before each of these.
    void onReadable(Clock::time_point now);
    void onTimer(Clock::time_point now);
    std::optional<Clock::time_point> nextWake() const;

private:
    struct OutgoingReply
    {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
        std::string logLine;
    };

    void takeFramerEvents();
    void serveQueued(Clock::time_point now);
    void serve(const std::vector<uint8_t> &frame, Clock::time_point now);
    void sendDue(Clock::time_point now);
    void send(const OutgoingReply &reply);
    void logLine(const std::string &line);
    Clock::duration wireTime(size_t bytes) const;
    // The module that answers this station at the line's speed now, if any.
    VirtualModule *addressed(uint8_t station) const;

    std::vector<Module> modules_;
    VirtualModule &module_;
    Faults &faults_;
    Options options_;
    std::ostream *log_;
    FileDescriptor master_;
    FileDescriptor slave_;
    std::string ptyPath_;
    bool linked_ = false;
    RtuFramer framer_;
    std::deque<std::vector<uint8_t>> requests_;
    // The reply the module is busy with; nothing else is served until it has left.
    std::optional<OutgoingReply> held_;
    // Late replies, in the order they are due.
    std::vector<OutgoingReply> late_;
    std::function<void()> served_;
};

} // namespace sim
