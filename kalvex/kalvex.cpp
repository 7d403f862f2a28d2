// SPDX-License-Identifier: GPL-3.0-or-later
// The five entry points of the link library over one libmodbus context: RTU on a serial device,
// or a gateway on the network.
#include "kalvex/kalvex.h"

#include "failure.h"
#include "networkline.h"
#include "portname.h"
#include "resultcode.h"
#include "rtureply.h"
#include "serialline.h"
#include "settle.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <modbus.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <type_traits>
#include <utility>

extern "C" {
KALVEX_EXPORT int32_t KALVEX_CALL init_comm(const char *port, int32_t baud, uint8_t parity);
KALVEX_EXPORT int32_t KALVEX_CALL invoke_modb(uint8_t station, uint8_t function, uint16_t first,
                                              uint16_t count, uint16_t *data);
KALVEX_EXPORT int32_t KALVEX_CALL EnumParameters(void);
KALVEX_EXPORT int32_t KALVEX_CALL Send_And_Receive(const uint8_t *request, int32_t requestLength,
                                                   uint8_t *reply, int32_t replyCapacity);
KALVEX_EXPORT void KALVEX_CALL SetTout(int32_t timeout);
KALVEX_EXPORT int32_t KALVEX_CALL kalvex_last_error(KalvexFailure *failure);
KALVEX_EXPORT void KALVEX_CALL kalvex_listen_frames(kalvex_frame_listener_fn listener,
                                                    void *context);
KALVEX_EXPORT int32_t KALVEX_CALL kalvex_send_read(uint8_t station, uint16_t first, uint16_t count);
}

static_assert(std::is_same_v<decltype(&init_comm), init_comm_fn>);
static_assert(std::is_same_v<decltype(&invoke_modb), invoke_modb_fn>);
static_assert(std::is_same_v<decltype(&EnumParameters), EnumParameters_fn>);
static_assert(std::is_same_v<decltype(&Send_And_Receive), Send_And_Receive_fn>);
static_assert(std::is_same_v<decltype(&SetTout), SetTout_fn>);
static_assert(std::is_same_v<decltype(&kalvex_last_error), kalvex_last_error_fn>);
static_assert(std::is_same_v<decltype(&kalvex_listen_frames), kalvex_listen_frames_fn>);
static_assert(std::is_same_v<decltype(&kalvex_send_read), kalvex_send_read_fn>);

namespace {

constexpr uint8_t readHoldingRegisters = 3;
constexpr uint8_t writeMultipleRegisters = 16;
constexpr uint8_t firstStation = 1;
constexpr uint8_t lastStation = 247;
// Longer than the pauses a USB adapter leaves inside one reply (its latency timer, ~16 ms),
// short enough that a reply cut off half-way fails soon.
constexpr uint32_t byteTimeoutUs = 50'000;

// Bits of one character on the line: start, 8 data, parity or a second stop bit, stop.
constexpr int bitsPerCharacter = 11;
// Quiet for this many characters, a reply has ended (on a line without USB pauses).
constexpr int quietCharacters = 4;
// Connecting to a gateway may take a round trip or two more than an answer: never less.
constexpr int32_t minimumConnectTimeoutMs = 1000;

// The request frame of an RTU transaction: station, function, first register, count, the
// registers a write carries, the check.
struct RtuRequest
{
    uint8_t bytes[9 + 2 * MODBUS_MAX_WRITE_REGISTERS];
    int length = 0; // without the check
    int64_t sentUs = 0;
};

struct SentRead
{
    RtuRequest request;
    uint8_t station = 0;
    uint16_t first = 0;
    uint16_t count = 0;
    // The answer time-out in force when it was sent: it runs from the sending.
    int32_t timeoutMs = 0;
};

struct PortState
{
    modbus_t *line = nullptr;
    // What init_comm opened (the device path, or the network name); empty while no port is
    // open.
    std::string device;
    // Set when `device` is a gateway on the network.
    std::optional<kalvex::NetworkEndpoint> network;
    int32_t baud = 0;
    char parity = 'N';
    // The device failed: the next call opens it afresh before sending.
    bool reopen = false;
    int32_t timeoutMs = 500;
    // Set by a try whose reply was broken: the rest of it may still be on its way.
    std::optional<kalvex::Settling> settling;
    // A read sent by kalvex_send_read whose reply nobody has taken yet.
    std::optional<SentRead> sentRead;
};

PortState state;
// Why the last call failed on the port; reason KALVEX_REASON_NONE when it did not.
KalvexFailure lastFailure {};
// Who is handed the frames of each RTU transaction; none while null.
kalvex_frame_listener_fn frameListener = nullptr;
void *frameContext = nullptr;

void applyTimeouts()
{
    const auto ms = static_cast<uint32_t>(state.timeoutMs);
    modbus_set_response_timeout(state.line, ms / 1000, (ms % 1000) * 1000);
    modbus_set_byte_timeout(state.line, 0, byteTimeoutUs);
}

void closeLine()
{
    if (state.network)
        kalvex::closeNetworkLine(state.line);
    else
        kalvex::closeSerialLine(state.line);
    state.line = nullptr;
}

// Opens what init_comm opened last; when that fails, the description of why.
modbus_t *openLine(KalvexFailure &failure)
{
    if (state.network) {
        kalvex::ConnectError error;
        modbus_t *line = kalvex::openNetworkLine(
            *state.network, std::max(state.timeoutMs, minimumConnectTimeoutMs), error);
        if (!line)
            failure = kalvex::describeNetworkFailure(state.device, error);
        return line;
    }
    int error = 0;
    modbus_t *line = kalvex::openSerialLine(state.device, state.baud, state.parity, error);
    if (!line)
        failure = kalvex::describeDeviceFailure(state.device, error);
    return line;
}

void closePort()
{
    closeLine();
    const int32_t timeoutMs = state.timeoutMs;
    state = PortState {};
    state.timeoutMs = timeoutMs;
}

// A reply has ended when no byte came for as long as the bytes of one reply may be apart, and
// for at least a few character times at a slow speed (a gateway's serial speed is not ours to
// know: the first applies alone).
kalvex::SettleClock::duration quietInterval()
{
    if (state.network)
        return std::chrono::microseconds(byteTimeoutUs);
    const auto characters = std::chrono::microseconds(int64_t(quietCharacters) * bitsPerCharacter
                                                      * 1'000'000 / std::max(state.baud, 1));
    return std::max<kalvex::SettleClock::duration>(std::chrono::microseconds(byteTimeoutUs),
                                                   characters);
}

// After a try whose reply came broken (bad CRC, malformed), the next request first lets the
// rest of that reply pass: until the line has been quiet a while, but no longer than the
// longest frame takes on the line. A try that got no answer leaves nothing to wait for here:
// a reply that comes later still is the tool's to recognise (the flush before every request
// drops what came in between), and waiting a time-out for it would double every failed try.
void noteFailure(int32_t code)
{
    if (code == KALVEX_LINK_FAILURE) {
        state.reopen = true;
        return;
    }
    if (code != KALVEX_CRC_ERROR && code != KALVEX_BAD_REPLY)
        return;
    const auto now = kalvex::SettleClock::now();
    const auto longestFrame
        = std::chrono::microseconds(int64_t(MODBUS_RTU_MAX_ADU_LENGTH) * bitsPerCharacter
                                    * 1'000'000 / std::max(state.baud, 1));
    const auto longest = std::min<kalvex::SettleClock::duration>(
        std::chrono::milliseconds(state.timeoutMs), longestFrame + quietInterval());
    state.settling = kalvex::Settling { now + longest, quietInterval(), now };
}

// Reads and throws away what a connection holds; false when the connection has failed.
bool drainSocket(int fd)
{
    for (;;) {
        char scratch[256];
        const ssize_t n = recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n > 0)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// Throws away bytes waiting in the input; false when the device has gone (it then fails every
// call with EIO). A flush is asked for only when something is waiting: on a pseudo-terminal
// even a flush of an empty input slowed short reads by a fifth (make bench).
bool dropStaleInput(int fd)
{
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0)
        return false;
    if (waiting == 0)
        return true;
    return state.network ? drainSocket(fd) : tcflush(fd, TCIFLUSH) == 0;
}

// Makes the line ready for a request: stale input gone, the device open. A device that hung
// up (adapter pulled, the far end of a pty gone) fails the flush and is opened again, a lost
// connection is made again; when that fails, `failure` says why.
bool prepareLine(KalvexFailure &failure)
{
    if (state.line && !state.reopen) {
        if (state.settling)
            kalvex::settleLine(modbus_get_socket(state.line), *state.settling);
        state.settling.reset();
        if (dropStaleInput(modbus_get_socket(state.line)))
            return true;
    }
    closeLine();
    state.settling.reset();
    state.line = openLine(failure);
    state.reopen = state.line == nullptr;
    if (state.line)
        applyTimeouts();
    return state.line != nullptr;
}

int64_t monotonicUs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// One transaction on an RTU line, its request built and its reply read here rather than in
// libmodbus, so that the bytes on the wire can be handed to a listener, a broken reply's too.
// The reply is held to what libmodbus holds a reply to: station, function, length, check. A
// write's reply must also echo the request's first register and count: matched by its count
// alone, a late acknowledgement of an earlier write of as many registers would pass for this
// one's.

// Builds the request and writes it to the line; false, with errno set, when it could not.
bool sendRtuRequest(uint8_t station, uint8_t function, uint16_t first, uint16_t count,
                    const uint16_t *data, RtuRequest &request)
{
    int &length = request.length;
    length = 0;
    for (const uint8_t byte : { station, function, uint8_t(first >> 8), uint8_t(first),
                                uint8_t(count >> 8), uint8_t(count) })
        request.bytes[length++] = byte;
    if (function == writeMultipleRegisters) {
        request.bytes[length++] = uint8_t(2 * count);
        for (uint16_t i = 0; i < count; ++i) {
            request.bytes[length++] = uint8_t(data[i] >> 8);
            request.bytes[length++] = uint8_t(data[i]);
        }
    }
    // libmodbus appends the same check when it sends; it is here for the listener.
    const uint16_t crc = kalvex::rtuCrc(request.bytes, length);
    request.bytes[length] = uint8_t(crc);
    request.bytes[length + 1] = uint8_t(crc >> 8);

    request.sentUs = monotonicUs();
    return modbus_send_raw_request(state.line, request.bytes, length) >= 0;
}

// Reads the reply to a request sent, waiting at most timeoutMs for its first byte. Returns count,
// or -1 with errno set as libmodbus sets it.
int receiveReply(const RtuRequest &request, int timeoutMs, uint16_t count, uint16_t *data)
{
    const kalvex::RtuReceipt reply
        = kalvex::receiveRtuReply(modbus_get_socket(state.line), timeoutMs, byteTimeoutUs);
    if (frameListener) {
        const KalvexFrame frame {
            request.bytes, request.length + 2, reply.length > 0 ? reply.bytes : nullptr,
            reply.length,  request.sentUs,     monotonicUs()
        };
        frameListener(&frame, frameContext);
    }
    const int error = reply.error != 0
        ? reply.error
        : kalvex::rtuReplyError(request.bytes, reply.bytes, reply.length);
    if (error != 0) {
        errno = error;
        return -1;
    }
    if (request.bytes[1] == readHoldingRegisters) {
        // The caller's array sees nothing unless the whole reply was good.
        for (uint16_t i = 0; i < count; ++i)
            data[i] = uint16_t((reply.bytes[3 + 2 * i] << 8) | reply.bytes[4 + 2 * i]);
    }
    return count;
}

int rtuTransaction(uint8_t station, uint8_t function, uint16_t first, uint16_t count,
                   uint16_t *data)
{
    RtuRequest request;
    if (!sendRtuRequest(station, function, first, count, data, request))
        return -1;
    return receiveReply(request, state.timeoutMs, count, data);
}

// The result code of a call whose transaction returned rc (count when it succeeded) with the
// system's error number `error`; a failure is remembered for the next request and described.
int32_t resultOf(int rc, int error, uint16_t count)
{
    if (rc == count)
        return 0;
    const int32_t code = rc < 0 ? kalvex::resultCodeForError(error) : KALVEX_BAD_REPLY;
    if (code == KALVEX_LINK_FAILURE)
        lastFailure = state.network
            ? kalvex::describeNetworkFailure(state.device, kalvex::ConnectError { error, 0 })
            : kalvex::describeDeviceFailure(state.device, error);
    noteFailure(code);
    return code;
}

// Ends the read that kalvex_send_read sent: its reply, waited for until its time-out from the
// sending has run out, goes into `data`, or nowhere when data is null (the reply is dropped, as
// somebody else's call comes first).
int32_t takeSentRead(uint16_t *data)
{
    const SentRead sent = *std::exchange(state.sentRead, std::nullopt);
    const int64_t waitedMs = (monotonicUs() - sent.request.sentUs) / 1000;
    const int timeoutMs = int(std::max<int64_t>(0, sent.timeoutMs - waitedMs));
    uint16_t dropped[MODBUS_MAX_READ_REGISTERS];
    const int rc = receiveReply(sent.request, timeoutMs, sent.count, data ? data : dropped);
    return resultOf(rc, errno, sent.count);
}

// Another request is about to go: the reply of the read sent ahead is waited for and dropped, so
// that it cannot be taken for that request's.
void dropSentRead()
{
    if (!state.sentRead)
        return;
    takeSentRead(nullptr);
    lastFailure.reason = KALVEX_REASON_NONE;
}

int32_t transact(uint8_t station, uint8_t function, uint16_t first, uint16_t count, uint16_t *data)
{
    constexpr int rtuHeaderLength = 1;
    if (modbus_get_header_length(state.line) == rtuHeaderLength)
        return rtuTransaction(station, function, first, count, data);
    // Over TCP the transaction number ties a reply to its request, and libmodbus checks it.
    if (function == readHoldingRegisters) {
        uint16_t received[MODBUS_MAX_READ_REGISTERS];
        const int rc = modbus_read_registers(state.line, first, count, received);
        if (rc == count)
            std::copy_n(received, count, data);
        return rc;
    }
    return modbus_write_registers(state.line, first, count, data);
}

// init_comm of a gateway name: the speed and parity are checked as for a device, so a name
// behaves the same whatever it names, and are otherwise the gateway's business.
int32_t openNetwork(const char *port, int32_t baud, uint8_t parity)
{
    const auto endpoint = kalvex::networkEndpointForPort(port);
    if (!endpoint) {
        lastFailure = kalvex::describeRefusal(KALVEX_REASON_BAD_NAME, {});
        return KALVEX_INVALID_REQUEST;
    }
    const auto parityLetter = kalvex::parityForIndex(parity);
    if (!parityLetter || baud <= 0) {
        lastFailure = kalvex::describeRefusal(KALVEX_REASON_BAD_SETTINGS, port);
        return KALVEX_INVALID_REQUEST;
    }
    state.device = port;
    state.network = *endpoint;
    state.baud = baud;
    state.parity = *parityLetter;
    state.line = openLine(lastFailure);
    if (!state.line) {
        closePort();
        return KALVEX_LINK_FAILURE;
    }
    applyTimeouts();
    return 0;
}

} // namespace

int32_t KALVEX_CALL init_comm(const char *port, int32_t baud, uint8_t parity)
{
    closePort();
    lastFailure.reason = KALVEX_REASON_NONE;
    try {
        if (kalvex::isNetworkPortName(port))
            return openNetwork(port, baud, parity);
        const auto device = kalvex::devicePathForPort(port);
        if (!device) {
            lastFailure = kalvex::describeRefusal(KALVEX_REASON_BAD_NAME, {});
            return KALVEX_INVALID_REQUEST;
        }
        const auto parityLetter = kalvex::parityForIndex(parity);
        if (!parityLetter || baud <= 0) {
            lastFailure = kalvex::describeRefusal(KALVEX_REASON_BAD_SETTINGS, *device);
            return KALVEX_INVALID_REQUEST;
        }
        int error = 0;
        state.line = kalvex::openSerialLine(*device, baud, *parityLetter, error);
        if (!state.line) {
            lastFailure = kalvex::describeDeviceFailure(*device, error);
            return KALVEX_LINK_FAILURE;
        }
        state.device = *device;
        state.baud = baud;
        state.parity = *parityLetter;
    } catch (...) {
        closePort();
        return KALVEX_LINK_FAILURE;
    }
    applyTimeouts();
    return 0;
}

int32_t KALVEX_CALL invoke_modb(uint8_t station, uint8_t function, uint16_t first, uint16_t count,
                                uint16_t *data)
{
    lastFailure.reason = KALVEX_REASON_NONE;
    if (function != readHoldingRegisters && function != writeMultipleRegisters)
        return KALVEX_UNSUPPORTED_FUNCTION;
    const int frameLimit
        = function == readHoldingRegisters ? MODBUS_MAX_READ_REGISTERS : MODBUS_MAX_WRITE_REGISTERS;
    if (count > frameLimit)
        return KALVEX_BUFFER_TOO_SMALL;
    if (station < firstStation || station > lastStation || count == 0 || !data)
        return KALVEX_INVALID_REQUEST;
    if (state.device.empty())
        return KALVEX_PORT_NOT_OPEN;
    if (state.sentRead && station == state.sentRead->station && function == readHoldingRegisters
        && first == state.sentRead->first && count == state.sentRead->count)
        return takeSentRead(data);
    dropSentRead();
    if (!prepareLine(lastFailure))
        return KALVEX_LINK_FAILURE;
    modbus_set_slave(state.line, station);
    std::optional<kalvex::BrokenPipeGuard> quietPipe;
    if (state.network)
        quietPipe.emplace();
    const int rc = transact(station, function, first, count, data);
    const int error = errno;
    quietPipe.reset();
    return resultOf(rc, error, count);
}

int32_t KALVEX_CALL EnumParameters(void)
{
    return 0;
}

int32_t KALVEX_CALL Send_And_Receive(const uint8_t *, int32_t, uint8_t *, int32_t)
{
    return -1;
}

void KALVEX_CALL SetTout(int32_t timeout)
{
    if (timeout <= 0)
        return;
    state.timeoutMs = timeout;
    if (state.line)
        applyTimeouts();
}

int32_t KALVEX_CALL kalvex_last_error(KalvexFailure *failure)
{
    if (failure)
        *failure = lastFailure.reason == KALVEX_REASON_NONE ? KalvexFailure {} : lastFailure;
    return lastFailure.reason;
}

int32_t KALVEX_CALL kalvex_send_read(uint8_t station, uint16_t first, uint16_t count)
{
    lastFailure.reason = KALVEX_REASON_NONE;
    if (count == 0 || count > MODBUS_MAX_READ_REGISTERS || station < firstStation
        || station > lastStation)
        return KALVEX_INVALID_REQUEST;
    if (state.device.empty())
        return KALVEX_PORT_NOT_OPEN;
    // A gateway's reply is tied to its request by libmodbus within one call.
    if (state.network)
        return KALVEX_UNSUPPORTED_FUNCTION;
    dropSentRead();
    if (!prepareLine(lastFailure))
        return KALVEX_LINK_FAILURE;
    modbus_set_slave(state.line, station);
    SentRead sent;
    sent.station = station;
    sent.first = first;
    sent.count = count;
    sent.timeoutMs = state.timeoutMs;
    if (!sendRtuRequest(station, readHoldingRegisters, first, count, nullptr, sent.request))
        return resultOf(-1, errno, count);
    state.sentRead = sent;
    return 0;
}

void KALVEX_CALL kalvex_listen_frames(kalvex_frame_listener_fn listener, void *context)
{
    frameListener = listener;
    frameContext = listener ? context : nullptr;
}
