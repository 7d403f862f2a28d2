// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkline.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

namespace kalvex {

namespace {

using Clock = std::chrono::steady_clock;

// The RTU context needs some speed and a name to exist; neither is used on a socket.
constexpr int unusedBaud = 19200;

// Lets the unique_ptr in connectToEndpoint free the getaddrinfo list on every return path,
// including the early return with a connected socket.
struct AddressListDeleter
{
    void operator()(addrinfo *list) const { freeaddrinfo(list); }
};

// The socket is created non-blocking only so that connect can be bounded by poll; clearing the
// flag afterwards leaves later reads and writes blocking.
bool setBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// One address, by the deadline: a connected blocking socket, or -1 with errno set.
int connectTo(const addrinfo &address, Clock::time_point deadline)
{
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address.ai_protocol);
    if (fd < 0)
        return -1;
    int error = 0;
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        // Waits in steps until the deadline. After poll reports the socket writable, SO_ERROR
        // holds connect's outcome, and 0 ends the loop. An EINTR from poll loops again; any other
        // poll error ends the loop with that error.
        while (error == EINPROGRESS || error == EINTR) {
            // Rounding up matters: 0.4 ms left becomes 1 ms rather than 0, so the last fraction of
            // the time-out is still polled instead of being reported as a time-out at once.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                error = ETIMEDOUT;
                break;
            }
            pollfd entry { fd, POLLOUT, 0 };
            const int ready = poll(&entry, 1, int(left.count()));
            if (ready < 0) {
                error = errno;
                continue;
            }
            if (ready == 0) {
                error = ETIMEDOUT;
                break;
            }
            socklen_t length = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    if (error == 0 && !setBlocking(fd))
        error = errno;
    if (error != 0) {
        close(fd);
        errno = error;
        return -1;
    }
    // A request is one small write; it should leave at once, not wait for more.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

int connectToEndpoint(const NetworkEndpoint &endpoint, int timeoutMs, ConnectError &error)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (const int rc = getaddrinfo(endpoint.host.c_str(), endpoint.port.c_str(), &hints, &found);
        rc != 0) {
        // With EAI_SYSTEM the cause is in errno; otherwise only the resolver's code is kept and
        // error stays 0.
        error.error = rc == EAI_SYSTEM ? errno : 0;
        error.resolverError = rc == EAI_SYSTEM ? 0 : rc;
        return -1;
    }
    const std::unique_ptr<addrinfo, AddressListDeleter> addresses(found);
    // One deadline serves all the addresses, so time spent on the first address shortens the wait
    // for the next.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    error.error = ETIMEDOUT;
    for (const addrinfo *address = found; address; address = address->ai_next) {
        const int fd = connectTo(*address, deadline);
        if (fd >= 0)
            return fd;
        error.error = errno;
        // A time-out means the whole budget is spent, so the remaining addresses are not tried;
        // other errors move on to the next address.
        if (error.error == ETIMEDOUT)
            break;
    }
    return -1;
}

} // namespace

modbus_t *openNetworkLine(const NetworkEndpoint &endpoint, int timeoutMs, ConnectError &error)
{
    error = {};
    const int fd = connectToEndpoint(endpoint, timeoutMs, error);
    if (fd < 0)
        return nullptr;
    // The RTU context gets "host:port" only as a name it needs in order to exist; it never opens
    // that name as a device.
    modbus_t *line = endpoint.framing == NetworkEndpoint::Framing::ModbusTcp
        ? modbus_new_tcp_pi(endpoint.host.c_str(), endpoint.port.c_str())
        : modbus_new_rtu((endpoint.host + ':' + endpoint.port).c_str(), unusedBaud, 'N', 8, 1);
    if (!line || modbus_set_socket(line, fd) != 0) {
        error.error = errno;
        if (line)
            modbus_free(line);
        close(fd);
        return nullptr;
    }
    return line;
}

void closeNetworkLine(modbus_t *line)
{
    if (!line)
        return;
    // The socket is closed directly rather than through modbus_close, which would attempt the
    // serial restore on a context that libmodbus never connected.
    const int fd = modbus_get_socket(line);
    modbus_set_socket(line, -1);
    if (fd >= 0)
        close(fd);
    modbus_free(line);
}

namespace {

sigset_t brokenPipeSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool brokenPipePending()
{
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

} // namespace

// Blocks SIGPIPE for the calling thread, saving the old mask. It also records whether one was
// already pending, so the destructor takes only a signal raised while the guard lived.
BrokenPipeGuard::BrokenPipeGuard()
{
    const sigset_t set = brokenPipeSet();
    pthread_sigmask(SIG_BLOCK, &set, &previousMask_);
    wasPending_ = brokenPipePending();
}

BrokenPipeGuard::~BrokenPipeGuard()
{
    // A SIGPIPE that our write raised is taken before the mask goes back; one that was already
    // pending is left for its owner.
    if (!wasPending_ && brokenPipePending()) {
        const sigset_t set = brokenPipeSet();
        const timespec noWait {};
        // A zero timeout takes the pending signal without blocking.
        sigtimedwait(&set, nullptr, &noWait);
    }
    // Restoring the saved mask last ensures that a SIGPIPE our write raised, already taken above,
    // is never delivered.
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

} // namespace kalvex
