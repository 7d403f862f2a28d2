// The module's serial port on a pseudo-terminal: clients open the slave side (through a
// symlink) and talk Modbus RTU to the module. The slave side stays open here, so clients can
// come and go without the pty closing under them.
#pragma once

#include "sim/faults.h"
#include "sim/filedescriptor.h"
#include "sim/rtuframe.h"
#include "sim/virtualmodule.h"

#include <chrono>
#include <cstdint>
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

    struct Options
    {
        std::string linkPath;
        unsigned baudTiming = 0; // 0: replies leave at once
    };

    // Throws std::system_error when the pty or the symlink cannot be made.
    RtuSlave(VirtualModule &module, Faults &faults, Options options, std::ostream *log);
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
    struct PendingReply
    {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
        std::string logLine;
    };

    void process(Clock::time_point now);
    size_t noiseBeforeFrame() const;
    void serve(const std::vector<uint8_t> &frame, Clock::time_point now);
    void send(const PendingReply &reply);
    void logDropped();
    void logLine(const std::string &line);
    Clock::duration wireTime(size_t bytes) const;

    VirtualModule &module_;
    Faults &faults_;
    Options options_;
    std::ostream *log_;
    FileDescriptor master_;
    FileDescriptor slave_;
    std::string ptyPath_;
    bool linked_ = false;
    std::vector<uint8_t> received_;
    std::vector<uint8_t> dropped_;
    Clock::time_point lastByteAt_ {};
    std::optional<PendingReply> pending_;
    std::function<void()> served_;
};

} // namespace sim
