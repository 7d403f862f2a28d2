// SPDX-License-Identifier: GPL-3.0-or-later
// The modules behind a network gateway: a TCP server on 127.0.0.1 only, speaking Modbus TCP
// (the unit id picks the module by its station) or carrying RTU frames over the connection.
// Several clients may be connected at once; each request is served when it is whole, with the
// same faults as the serial line:
//   silence        no reply;
//   crc            Modbus TCP has no CRC: the reply goes out malformed, as for garbage;
//   delay, late    the reply leaves that much later (on its own connection).
// A request for a station no module has is answered, in Modbus TCP, with exception 11 as a
// gateway does when nothing answers on its line; RTU frames for it get no answer.
#pragma once

#include "sim/faults.h"
#include "sim/filedescriptor.h"
#include "sim/virtualmodule.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <poll.h>
#include <vector>

namespace sim {

class TcpSlave
{
public:
    using Clock = std::chrono::steady_clock;
    enum class Framing { ModbusTcp, Rtu };

    // Listens on 127.0.0.1:`port` (0: a free port the system picks). Throws std::system_error
    // when it cannot.
    TcpSlave(std::vector<VirtualModule *> modules, Faults &faults, Framing framing, uint16_t port,
             std::ostream *log);
    TcpSlave(const TcpSlave &) = delete;
    TcpSlave &operator=(const TcpSlave &) = delete;

    // Called after a module served a request and before its reply leaves.
    void setServedHandler(std::function<void()> handler) { served_ = std::move(handler); }

    uint16_t port() const { return port_; }

    void appendPollFds(std::vector<pollfd> &fds) const;
    // Handles what poll reported for this server's descriptors, then sends what is due. The
    // caller brings the module clocks up to date first.
    void service(const std::vector<pollfd> &fds, Clock::time_point now);
    void onTimer(Clock::time_point now);
    std::optional<Clock::time_point> nextWake() const;

private:
    struct Client
    {
        uint64_t id;
        FileDescriptor fd;
        std::vector<uint8_t> input;
    };
    struct OutgoingReply
    {
        Clock::time_point due;
        uint64_t client;
        std::vector<uint8_t> bytes;
        std::string logLine;
    };

    void accept();
    // False when the client has gone or broke the framing: it is then dropped.
    bool receive(Client &client, Clock::time_point now);
    bool takeRequests(Client &client, Clock::time_point now);
    void serve(uint64_t client, const std::vector<uint8_t> &rtuRequest, uint16_t transaction,
               Clock::time_point now);
    void sendDue(Clock::time_point now);
    void logLine(const std::string &line);
    VirtualModule *addressed(uint8_t station) const;

    std::vector<VirtualModule *> modules_;
    Faults &faults_;
    Framing framing_;
    std::ostream *log_;
    FileDescriptor listener_;
    uint16_t port_ = 0;
    std::vector<Client> clients_;
    uint64_t nextClientId_ = 1;
    // In the order they are due.
    std::vector<OutgoingReply> outgoing_;
    std::function<void()> served_;
};

} // namespace sim
