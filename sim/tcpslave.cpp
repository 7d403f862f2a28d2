// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/tcpslave.h"

#include "sim/rtuframe.h"
#include "sim/transaction.h"
#include "sim/transactionlog.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <system_error>

namespace sim {

namespace {

// Transaction id, protocol id and length, two bytes each, then the one-byte unit id.
constexpr size_t MbapHeaderLength = 7;
// The length field counts the unit id and the PDU, which is at most 253 bytes.
constexpr size_t MaxMbapLength = 1 + 253;
// Connections beyond this are accepted and then dropped at once; see accept.
constexpr size_t MaxClients = 16;
// Exception code sent when the unit id matches no module.
constexpr uint8_t GatewayTargetFailed = 11;

[[noreturn]] void fail(const std::string &what)
{
    // errno is read here, so fail must be called straight after the call that failed.
    throw std::system_error(errno, std::generic_category(), what);
}

uint16_t word(const std::vector<uint8_t> &bytes, size_t at)
{
    // Big-endian, as Modbus fields are: bytes 0x01 0x02 give 258.
    return uint16_t((bytes[at] << 8) | bytes[at + 1]);
}

// Whether a Modbus PDU has the length its function gives it (functions other than 3 and 16
// carry what they like: the module refuses them).
bool pduLengthFits(std::span<const uint8_t> pdu)
{
    if (pdu.empty())
        return false;
    // Function 3 is function, first register and count: 5 bytes. Function 16 adds a byte count at
    // pdu[5] and that many data bytes: two registers give 6 + 4 = 10.
    switch (pdu[0]) {
    case 3:
        return pdu.size() == 5;
    case 16:
        return pdu.size() >= 6 && pdu.size() == 6 + size_t(pdu[5]);
    default:
        return true;
    }
}

// The PDU of an RTU frame: without the station in front and the CRC behind.
std::vector<uint8_t> mbapFrame(uint16_t transaction, const std::vector<uint8_t> &rtuFrame)
{
    // An RTU frame is station, PDU and two CRC bytes; a 5-byte PDU in an 8-byte frame gives 5.
    const size_t pduLength = rtuFrame.size() - 3;
    std::vector<uint8_t> frame;
    frame.reserve(6 + pduLength + 1);
    // The header words go out big-endian: transaction id, protocol 0, then the length, which
    // counts the unit id too.
    for (const uint16_t field : { transaction, uint16_t(0), uint16_t(pduLength + 1) }) {
        frame.push_back(uint8_t(field >> 8));
        frame.push_back(uint8_t(field & 0xFF));
    }
    // Copies station and PDU but not the CRC, so the station byte lands where the MBAP unit id
    // goes.
    frame.insert(frame.end(), rtuFrame.begin(), rtuFrame.end() - 2);
    return frame;
}

// An RTU frame with the station and PDU of a Modbus TCP request, so that one decoder serves both.
std::vector<uint8_t> rtuFrameOf(uint8_t station, std::span<const uint8_t> pdu)
{
    std::vector<uint8_t> frame;
    frame.reserve(pdu.size() + 3);
    frame.push_back(station);
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    // The CRC goes low byte first, as an RTU frame carries it, so decodeRequest checks it as for a
    // serial frame.
    const uint16_t crc = rtu::crc16(frame);
    frame.push_back(uint8_t(crc & 0xFF));
    frame.push_back(uint8_t(crc >> 8));
    return frame;
}

} // namespace

TcpSlave::TcpSlave(std::vector<VirtualModule *> modules, Faults &faults, Framing framing,
                   uint16_t port, std::ostream *log)
    : modules_(std::move(modules))
    , faults_(faults)
    , framing_(framing)
    , log_(log)
{
    // Non-blocking, so the accept and recv loops end on EAGAIN instead of waiting inside service.
    listener_ = FileDescriptor(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener_.valid())
        fail("socket");
    const int on = 1;
    // SO_REUSEADDR lets the port be bound again at once after the simulator restarts, while old
    // connections linger.
    setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Loopback only: other hosts cannot connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(listener_.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        fail("bind 127.0.0.1:" + std::to_string(port));
    if (listen(listener_.get(), 8) != 0)
        fail("listen");
    socklen_t length = sizeof address;
    // With port 0 the system picks the port; getsockname reads it back for port().
    if (getsockname(listener_.get(), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        fail("getsockname");
    port_ = ntohs(address.sin_port);
}

void TcpSlave::appendPollFds(std::vector<pollfd> &fds) const
{
    // The listener comes first, then one entry per client in clients_ order.
    fds.push_back({ listener_.get(), POLLIN, 0 });
    for (const Client &client : clients_)
        fds.push_back({ client.fd.get(), POLLIN, 0 });
}

void TcpSlave::service(const std::vector<pollfd> &fds, Clock::time_point now)
{
    // fds may hold the caller's other descriptors; they match neither the listener nor a client
    // and are passed over.
    for (const pollfd &entry : fds) {
        if (entry.revents == 0)
            continue;
        if (entry.fd == listener_.get()) {
            accept();
            continue;
        }
        // Clients are found by descriptor, not by position, because a client erased earlier in
        // this loop shifts the rest.
        const auto client = std::find_if(clients_.begin(), clients_.end(),
                                         [&](const Client &c) { return c.fd.get() == entry.fd; });
        if (client != clients_.end() && !receive(*client, now))
            clients_.erase(client);
    }
    // Replies that fell due while input was handled go out in the same call.
    sendDue(now);
}

void TcpSlave::onTimer(Clock::time_point now)
{
    sendDue(now);
}

std::optional<TcpSlave::Clock::time_point> TcpSlave::nextWake() const
{
    if (outgoing_.empty())
        return std::nullopt;
    // outgoing_ is sorted by due time, so the front is the earliest.
    return outgoing_.front().due;
}

void TcpSlave::accept()
{
    // Accepts until the backlog is empty, since one poll readiness may stand for several
    // connections.
    for (;;) {
        FileDescriptor fd(accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid())
            return;
        // The descriptor goes out of scope at continue, so the connection leaves the backlog but
        // is not kept.
        if (clients_.size() >= MaxClients)
            continue;
        const int on = 1;
        // TCP_NODELAY, so small replies are not held back by Nagle's algorithm and the delay
        // faults stay exact.
        setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        clients_.push_back({ nextClientId_++, std::move(fd), {} });
    }
}

bool TcpSlave::receive(Client &client, Clock::time_point now)
{
    uint8_t chunk[4096];
    for (;;) {
        // Reads until the socket is drained; each chunk is appended and handed to takeRequests at
        // once.
        const ssize_t n = recv(client.fd.get(), chunk, sizeof chunk, 0);
        if (n > 0) {
            client.input.insert(client.input.end(), chunk, chunk + n);
            if (!takeRequests(client, now))
                return false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // n == 0 means the peer closed; that, or any error other than EAGAIN or EWOULDBLOCK, makes
        // the caller drop the client.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

bool TcpSlave::takeRequests(Client &client, Clock::time_point now)
{
    std::vector<uint8_t> &input = client.input;
    for (;;) {
        if (framing_ == Framing::Rtu) {
            // In RTU framing the frame boundary comes from scanRequest, not from timing.
            const rtu::Scan scan = rtu::scanRequest(input);
            if (scan.kind == rtu::Scan::Kind::NeedMore)
                return true;
            if (scan.kind != rtu::Scan::Kind::Frame) {
                // No silent interval frames anything on a connection: what cannot be framed
                // by its length is thrown away whole.
                logLine(discardedLine(
                    modules_.front()->now(),
                    scan.kind == rtu::Scan::Kind::BadCrc ? "bad-crc" : "incomplete", input));
                input.clear();
                return true;
            }
            // The frame is copied out before erase shifts the rest of the input to the front.
            const std::vector<uint8_t> frame(input.begin(), input.begin() + long(scan.length));
            input.erase(input.begin(), input.begin() + long(scan.length));
            serve(client.id, frame, 0, now);
            continue;
        }
        if (input.size() < MbapHeaderLength)
            return true;
        // The length counts the unit id and PDU, so the whole request is 6 + length bytes: a read
        // has length 6 and is 12 bytes in all.
        const size_t length = word(input, 4);
        // A protocol other than Modbus, or a length no request can have: the stream cannot be
        // followed any more, so the connection is dropped as a gateway drops it.
        if (word(input, 2) != 0 || length < 2 || length > MaxMbapLength)
            return false;
        // Waits for the rest of a request whose header has arrived.
        if (input.size() < 6 + length)
            return true;
        const uint16_t transaction = word(input, 0);
        const uint8_t station = input[6];
        // The PDU follows the unit id at byte 7 and is length - 1 bytes long.
        const std::span<const uint8_t> pdu(input.data() + MbapHeaderLength, length - 1);
        // A PDU that does not fit its function is logged and skipped, yet the stream stays in
        // step, since the MBAP length already says where the request ends.
        if (pduLengthFits(pdu))
            serve(client.id, rtuFrameOf(station, pdu), transaction, now);
        else
            logLine(discardedLine(modules_.front()->now(), "incomplete",
                                  std::span<const uint8_t>(input.data(), 6 + length)));
        // The request is consumed whether it was served or discarded.
        input.erase(input.begin(), input.begin() + long(6 + length));
    }
}

void TcpSlave::serve(uint64_t client, const std::vector<uint8_t> &rtuRequest, uint16_t transaction,
                     Clock::time_point now)
{
    // Both framings reach here as RTU frames, so a single decoder serves them.
    const rtu::Request request = rtu::decodeRequest(rtuRequest);
    const LoggedRequest logged { request.station, request.function, request.first, request.count,
                                 request.values };
    VirtualModule *module = addressed(request.station);
    Outcome outcome;
    if (module) {
        // Null values lets write refuse a function-16 request whose data did not decode.
        const uint16_t *values
            = request.malformed || request.values.empty() ? nullptr : request.values.data();
        outcome = runTransaction(*module, faults_, request.function, request.first, request.count,
                                 values);
        // Runs before the reply is queued, so the handler sees the module state the reply
        // reflects.
        if (served_)
            served_();
    } else if (framing_ == Framing::ModbusTcp) {
        // injected makes the log show fault=injected for a reply that no module produced.
        outcome.reply = Reply::exception(GatewayTargetFailed);
        outcome.injected = true;
    } else {
        // In RTU framing an unknown station gets neither a reply nor a log line.
        return;
    }
    // The module clock is read now, when the request is served, not when the reply leaves.
    std::string line = transactionLine(modules_.front()->now(), logged, outcome);
    // A silent outcome is logged at once, since nothing will be sent.
    if (outcome.reply.kind == Reply::Kind::Silent) {
        logLine(line);
        return;
    }
    // Garbage and Crc both give encodeGarbage here; in RTU framing a Crc fault is then replaced
    // below by a real reply with a spoiled CRC, while Modbus TCP keeps the garbage.
    std::vector<uint8_t> reply = outcome.fault == ReplyFault::None
        ? rtu::encodeReply(request, outcome.reply)
        : rtu::encodeGarbage(request);
    if (outcome.fault == ReplyFault::Crc && framing_ == Framing::Rtu) {
        reply = rtu::encodeReply(request, outcome.reply);
        rtu::spoilCrc(reply);
    }
    // In Modbus TCP the reply becomes an MBAP frame echoing the request's transaction id.
    if (framing_ == Framing::ModbusTcp)
        reply = mbapFrame(transaction, reply);
    const Clock::time_point due = now + std::chrono::milliseconds(outcome.delayMs);
    // upper_bound places the reply after any already queued for the same moment, so those keep
    // their order.
    const auto later
        = std::upper_bound(outgoing_.begin(), outgoing_.end(), due,
                           [](Clock::time_point t, const OutgoingReply &r) { return t < r.due; });
    outgoing_.insert(later, OutgoingReply { due, client, std::move(reply), std::move(line) });
}

void TcpSlave::sendDue(Clock::time_point now)
{
    // Takes replies off the front while they are due; the first one due later ends the loop, since
    // the list is sorted.
    while (!outgoing_.empty() && outgoing_.front().due <= now) {
        const OutgoingReply reply = std::move(outgoing_.front());
        outgoing_.erase(outgoing_.begin());
        // The line goes first: once a client holds its reply, the log shows the transaction.
        logLine(reply.logLine);
        const auto client = std::find_if(clients_.begin(), clients_.end(),
                                         [&](const Client &c) { return c.id == reply.client; });
        // The client went away before its reply fell due: the line is still logged, the bytes are
        // not sent.
        if (client == clients_.end())
            continue;
        size_t sent = 0;
        while (sent < reply.bytes.size()) {
            // MSG_NOSIGNAL: a closed peer gives an error instead of raising SIGPIPE.
            const ssize_t n = ::send(client->fd.get(), reply.bytes.data() + sent,
                                     reply.bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            // On any other error, or a socket that takes nothing more, the rest of this reply is
            // given up; the client is not dropped here.
            if (n <= 0)
                break;
            sent += size_t(n);
        }
    }
}

void TcpSlave::logLine(const std::string &line)
{
    // std::endl flushes, so anyone following the log sees each line as it happens.
    if (log_)
        *log_ << line << std::endl;
}

VirtualModule *TcpSlave::addressed(uint8_t station) const
{
    // If two modules share a station, the first one in modules_ is used.
    for (VirtualModule *module : modules_) {
        if (module->settings().station == station)
            return module;
    }
    return nullptr;
}

} // namespace sim
