// SPDX-License-Identifier: GPL-3.0-or-later
// The control socket of vk280-sim: a UNIX stream socket taking one command per line (control.h)
// and answering each with one line. Several clients may be connected at once.
#pragma once

#include "sim/control.h"
#include "sim/filedescriptor.h"

#include <poll.h>
#include <string>
#include <vector>

namespace sim {

class ControlServer
{
public:
    // Throws std::system_error when the socket cannot be made; a stale socket at the path is
    // replaced, any other file there is kept.
    ControlServer(std::string path, Control &control);
    ~ControlServer();
    ControlServer(const ControlServer &) = delete;
    ControlServer &operator=(const ControlServer &) = delete;

    void appendPollFds(std::vector<pollfd> &fds) const;
    // Handles whatever poll reported for this server's descriptors.
    void service(const std::vector<pollfd> &fds);

private:
    struct Client
    {
        FileDescriptor fd;
        std::string pending;
    };

    void accept();
    bool serveClient(Client &client);

    std::string path_;
    Control &control_;
    FileDescriptor listener_;
    std::vector<Client> clients_;
};

} // namespace sim
