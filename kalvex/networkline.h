// SPDX-License-Identifier: GPL-3.0-or-later
// Reaching a gateway on the network as a libmodbus master.
#pragma once

#include "portname.h"

#include <modbus.h>
#include <signal.h>

namespace kalvex {

// Why a connection could not be made: the system's error number, or the resolver's code when
// the host name did not resolve (then `error` is 0).
struct ConnectError
{
    int error = 0;
    int resolverError = 0;
};

// Connects to `endpoint`, waiting at most `timeoutMs` for the host to answer, and returns a
// context that speaks over the connection: Modbus TCP, or RTU frames for a gateway that passes
// them through. nullptr with nothing left open when it cannot connect.
//
// libmodbus has no RTU backend for a socket, but its RTU context only reads, writes and
// selects on its descriptor once it has one (the serial set-up happens in modbus_connect, the
// serial restore in modbus_close); so the connected socket is handed to an RTU context that
// is never connected, flushed or closed by libmodbus itself: closeNetworkLine closes it.
modbus_t *openNetworkLine(const NetworkEndpoint &endpoint, int timeoutMs, ConnectError &error);

// Closes the connection of a context from openNetworkLine and frees it; nullptr is allowed.
void closeNetworkLine(modbus_t *line);

// While it lives, a write to a connection the gateway has closed fails with EPIPE instead of
// killing the process: libmodbus's RTU context writes with plain write(), which raises SIGPIPE,
// and a library has no business changing what the process does with that signal.
class BrokenPipeGuard
{
public:
    BrokenPipeGuard();
    ~BrokenPipeGuard();
    BrokenPipeGuard(const BrokenPipeGuard &) = delete;
    BrokenPipeGuard &operator=(const BrokenPipeGuard &) = delete;

private:
    sigset_t previousMask_ {};
    bool wasPending_ = false;
};

} // namespace kalvex
