// SPDX-License-Identifier: GPL-3.0-or-later
// Port names that reach a module through a gateway on the network, as the tool shows and
// checks them: "tcp:HOST:PORT" (Modbus TCP) and "rtu-tcp:HOST:PORT" (RTU frames over TCP).
#pragma once

#include <QString>

#include <optional>

struct NetworkPort
{
    enum class Framing { ModbusTcp, RtuOverTcp };
    Framing framing = Framing::ModbusTcp;
    QString host; // an IPv6 address without its brackets
    quint16 port = 0;
};

// Whether the name is meant for the network (begins with "tcp:" or "rtu-tcp:", any case),
// well-formed or not. Speed and parity mean nothing for such a name: the gateway keeps them.
bool IsNetworkPortName(const QString &name);

// The gateway a well-formed name gives: a host name or IPv4 address, or an IPv6 address in
// brackets, then a port 1..65535 in decimal.
std::optional<NetworkPort> ParseNetworkPortName(const QString &name);

// The name for a gateway, as the settings file keeps it ("tcp:10.0.0.5:502",
// "rtu-tcp:[fe80::1]:4001").
QString NetworkPortName(const NetworkPort &port);
