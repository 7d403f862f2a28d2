// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/controlserver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace sim {

namespace {

// A client whose unterminated remainder grows past this is disconnected.
constexpr size_t MaxLine = 4096;

// Turns the current errno into the exception. Callers set errno themselves for checks that are not
// system calls.
[[noreturn]] void fail(const std::string &what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

void writeAll(int fd, const std::string &text)
{
    size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL makes a vanished peer return an error instead of raising SIGPIPE.
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // Any error other than EINTR, or zero bytes sent, drops the rest of the answer without
        // reporting it.
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

} // namespace

ControlServer::ControlServer(std::string path, Control &control)
    : path_(std::move(path))
    , control_(control)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, hence >=.
    if (path_.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        fail("control socket " + path_);
    }
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    struct stat existing
    {
    };
    // lstat does not follow symlinks, so only a socket file itself is removed.
    if (lstat(path_.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            errno = EEXIST;
            fail(path_ + " exists and is not a socket");
        }
        unlink(path_.c_str());
    }
    listener_ = FileDescriptor(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener_.valid())
        fail("socket");
    if (bind(listener_.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        fail("bind " + path_);
    // A failed listen removes the socket file that bind just made.
    if (listen(listener_.get(), 8) != 0) {
        unlink(path_.c_str());
        fail("listen " + path_);
    }
}

ControlServer::~ControlServer()
{
    // Removes the socket path; listener_ is closed afterwards by its own destructor.
    unlink(path_.c_str());
}

void ControlServer::appendPollFds(std::vector<pollfd> &fds) const
{
    // The listener comes first and each client after it. service matches entries by descriptor,
    // not by position.
    fds.push_back({ listener_.get(), POLLIN, 0 });
    for (const Client &client : clients_)
        fds.push_back({ client.fd.get(), POLLIN, 0 });
}

void ControlServer::service(const std::vector<pollfd> &fds)
{
    for (const pollfd &entry : fds) {
        if (entry.revents == 0)
            continue;
        if (entry.fd == listener_.get()) {
            accept();
            continue;
        }
        const auto client = std::find_if(clients_.begin(), clients_.end(),
                                         [&](const Client &c) { return c.fd.get() == entry.fd; });
        // A descriptor with no matching client is skipped. Erasing a client closes its descriptor;
        // later entries are still found by descriptor after the vector shifts.
        if (client != clients_.end() && !serveClient(*client))
            clients_.erase(client);
    }
}

void ControlServer::accept()
{
    // A failed accept is ignored.
    FileDescriptor fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (fd.valid())
        clients_.push_back({ std::move(fd), {} });
}

bool ControlServer::serveClient(Client &client)
{
    char chunk[512];
    // One recv per readiness report, of at most 512 bytes.
    const ssize_t n = ::recv(client.fd.get(), chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR)
        return true;
    if (n <= 0)
        return false;
    client.pending.append(chunk, size_t(n));
    // Every complete line is executed in arrival order and answered in turn. A trailing CR is
    // dropped, so CRLF clients work too.
    for (size_t end; (end = client.pending.find('\n')) != std::string::npos;) {
        std::string line = client.pending.substr(0, end);
        client.pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        writeAll(client.fd.get(), control_.execute(line) + "\n");
    }
    // Only the unterminated remainder is measured, after all complete lines were served.
    if (client.pending.size() > MaxLine) {
        writeAll(client.fd.get(), "error: line too long\n");
        return false;
    }
    return true;
}

} // namespace sim
