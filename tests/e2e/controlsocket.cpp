// SPDX-License-Identifier: GPL-3.0-or-later
#include "controlsocket.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Limits each wait for the next answer byte, so an answer that trickles in can take longer in
// total.
constexpr int answerTimeoutMs = 3000;

class Socket
{
public:
    Socket()
        : fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    { }
    ~Socket()
    {
        if (fd >= 0)
            close(fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    // fd is -1 when socket() failed; the destructor then closes nothing.
    const int fd;
};

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; a short send loops
        // over the rest.
        const ssize_t n
            = send(fd, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (n < 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace

std::optional<QString> sendControlCommand(const QString &path, const QString &command)
{
    const QByteArray pathBytes = path.toLocal8Bit();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminating zero that the zeroed address supplies.
    if (size_t(pathBytes.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, pathBytes.constData(), size_t(pathBytes.size()));

    Socket socket;
    if (socket.fd < 0
        || connect(socket.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return std::nullopt;
    if (!writeAll(socket.fd, command.toUtf8() + '\n'))
        return std::nullopt;

    QByteArray answer;
    char c = 0;
    pollfd waiting { socket.fd, POLLIN, 0 };
    // One byte at a time, so nothing past the newline is read; a timeout, close or error before a
    // newline gives nothing.
    while (poll(&waiting, 1, answerTimeoutMs) > 0 && recv(socket.fd, &c, 1, 0) == 1) {
        if (c == '\n')
            return QString::fromUtf8(answer);
        answer += c;
    }
    return std::nullopt;
}
