// SPDX-License-Identifier: GPL-3.0-or-later
// The link library's five entry points served by a VirtualModule in the same process, for fast
// window tests. No port, no threads and no sleeping: time passes only when the test advances
// the module clock, or when a delay fault holds a reply back (see below). Single-threaded.
//
// invoke_modb checks its arguments as libkalvex does (function other than 3/16: 15; more than
// 125 registers to read or 123 to write: 16; station outside 1..247, count 0 or no buffer:
// KALVEX_INVALID_REQUEST; no open port: KALVEX_PORT_NOT_OPEN), then behaves like a wire:
// a station, speed or parity other than the module's gets no answer (14), and so does a
// restarting module. Faults map straight to codes: silence 14, crc 17, exception CODE that
// code (1..8; others KALVEX_BAD_REPLY, as libkalvex gives them), garbage KALVEX_BAD_REPLY.
// A delay or a late reply advances the module clock by its milliseconds, or, when they exceed
// the time-out of SetTout, by the time-out, and the call gets 14 (a late reply never reaches a
// later call: libkalvex waits it out). With crc, garbage, delay and late the module has served
// the request (a write is done); with silence and exception it never saw it.
#pragma once

#include "kalvex/kalvex.h"
#include "sim/control.h"
#include "sim/faults.h"
#include "sim/virtualmodule.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct LinkCall
{
    enum class Kind { InitComm, SetTout, InvokeModb, EnumParameters, SendAndReceive };

    explicit LinkCall(Kind kind)
        : kind(kind)
    { }

    Kind kind;
    int32_t result = 0;
    // init_comm
    std::string port;
    int32_t baud = 0;
    uint8_t parity = 0;
    // SetTout
    int32_t timeout = 0;
    // invoke_modb: the values written (function 16) or returned (function 3 with result 0)
    uint8_t station = 0;
    uint8_t function = 0;
    uint16_t first = 0;
    uint16_t count = 0;
    std::vector<uint16_t> values;
};

class InProcessLink
{
public:
    static constexpr int32_t DefaultTimeoutMs = 500;

    // The new link becomes the one the entry points serve; there can be only one at a time.
    InProcessLink();
    ~InProcessLink();
    InProcessLink(const InProcessLink &) = delete;
    InProcessLink &operator=(const InProcessLink &) = delete;

    static KalvexEntryPoints entryPoints();

    VirtualModule &module() { return module_; }
    // Another module on the same line, from the factory values; set its station, speed and
    // parity through loadNonVolatile. The reference stays valid while the link lives.
    VirtualModule &addModule() { return others_.emplace_back(); }
    Faults &faults() { return faults_; }
    // The commands of the pty slave's control socket (see control.h), e.g. "crc 2".
    std::string command(std::string_view line) { return control_.execute(line); }

    // init_comm on this port name returns `result` (0 = open, the default for every name).
    void setInitCommResult(const std::string &port, int32_t result) { initResults_[port] = result; }
    // The next `calls` calls of invoke_modb fail with `code` without reaching the module;
    // several requests queue up in order.
    void failNext(unsigned calls, int32_t code);

    const std::vector<LinkCall> &calls() const { return calls_; }
    std::vector<LinkCall> invokes() const;
    void clearCalls() { calls_.clear(); }

    bool portOpen() const { return open_; }
    int32_t timeoutMs() const { return timeoutMs_; }

    int32_t initComm(const char *port, int32_t baud, uint8_t parity);
    int32_t invokeModb(uint8_t station, uint8_t function, uint16_t first, uint16_t count,
                       uint16_t *data);
    void setTout(int32_t timeout);
    int32_t enumParameters();
    int32_t sendAndReceive();

private:
    int32_t transact(uint8_t station, uint8_t function, uint16_t first, uint16_t count,
                     uint16_t *data, LinkCall &call);

    // The module at this station, speed and parity, if any.
    VirtualModule *addressed(uint8_t station);

    VirtualModule module_;
    std::deque<VirtualModule> others_;
    Faults faults_;
    Control control_ { module_, faults_ };
    std::map<std::string, int32_t> initResults_;
    std::deque<int32_t> failures_;
    std::vector<LinkCall> calls_;
    bool open_ = false;
    int32_t baud_ = 0;
    uint8_t parity_ = 0;
    int32_t timeoutMs_ = DefaultTimeoutMs;
};

} // namespace sim
