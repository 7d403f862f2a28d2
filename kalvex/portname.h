// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the port names the tool stores ("COM1", a device path, or a gateway on the network)
// into what libkalvex opens.
#pragma once

#include <optional>
#include <string>

namespace kalvex {

// "COMn" (any case, n = 1..256 without leading zeros) names the device in the environment
// variable KALVEX_COMn when it is set and not empty, else /dev/ttyS(n-1). A name containing
// "/" is taken as the device path itself. Anything else, the empty name included, names no
// device.
std::optional<std::string> devicePathForPort(const char *port);

// A gateway on the network: "tcp:HOST:PORT" speaks Modbus TCP (the station goes as the unit
// id), "rtu-tcp:HOST:PORT" carries RTU frames over a plain TCP connection.
struct NetworkEndpoint
{
    enum class Framing { ModbusTcp, RtuOverTcp };
    Framing framing = Framing::ModbusTcp;
    std::string host;
    std::string port;
};

// Whether the name begins with "tcp:" or "rtu-tcp:" (any case): such a name is for the
// network, well-formed or not.
bool isNetworkPortName(const char *port);

// The gateway a network name gives. HOST is a name or an IPv4 address, or an IPv6 address in
// brackets ("tcp:[::1]:502"); PORT is 1..65535 in decimal without leading zeros. Nothing when
// the name is not a well-formed network name.
std::optional<NetworkEndpoint> networkEndpointForPort(const char *port);

} // namespace kalvex
