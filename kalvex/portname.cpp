// SPDX-License-Identifier: GPL-3.0-or-later
#include "portname.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace kalvex {

namespace {

// COM numbers run 1..256. comNumber rejects a name as soon as its running value passes this limit,
// so a long digit string can never overflow.
constexpr int maxComNumber = 256;
constexpr long maxTcpPort = 65535;

std::optional<int> comNumber(const char *port)
{
    if (strncasecmp(port, "COM", 3) != 0)
        return std::nullopt;
    const char *digits = port + 3;
    if (*digits < '1' || *digits > '9')
        return std::nullopt;
    int number = 0;
    for (const char *p = digits; *p; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        number = number * 10 + (*p - '0');
        if (number > maxComNumber)
            return std::nullopt;
    }
    return number;
}

// The part after a network prefix, and the framing that prefix stands for.
std::optional<std::pair<NetworkEndpoint::Framing, std::string_view>> networkRest(const char *port)
{
    // A null name is not a network name, so isNetworkPortName and networkEndpointForPort both give
    // nothing for it.
    if (!port)
        return std::nullopt;
    const std::string_view name(port);
    static constexpr std::pair<std::string_view, NetworkEndpoint::Framing> prefixes[] = {
        { "tcp:", NetworkEndpoint::Framing::ModbusTcp },
        { "rtu-tcp:", NetworkEndpoint::Framing::RtuOverTcp },
    };
    // The remainder returned is a view into `port`, so it is valid only while the caller's string
    // is.
    for (const auto &[prefix, framing] : prefixes) {
        if (name.size() >= prefix.size() && strncasecmp(port, prefix.data(), prefix.size()) == 0)
            return std::pair { framing, name.substr(prefix.size()) };
    }
    return std::nullopt;
}

// Accepts 1 to 5 decimal digits with no leading zero and a value of at most 65535. For example,
// "502" passes, while "0502" and "70000" fail. Five digits always fit in a long.
bool isPortNumber(std::string_view text)
{
    if (text.empty() || text.size() > 5 || text.front() < '1' || text.front() > '9')
        return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= maxTcpPort;
}

// A host name or address without blanks, controls or anything that would end the name early.
bool isHostText(std::string_view host)
{
    // An empty host is rejected, so "tcp::502" is not well-formed.
    if (host.empty())
        return false;
    for (unsigned char c : host) {
        // Bytes are taken as unsigned, so every control byte and the blank fall under the first
        // test. Bytes above 0x7F, such as UTF-8 text, pass.
        if (c <= ' ' || c == 0x7F || c == '/' || c == '[' || c == ']')
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> devicePathForPort(const char *port)
{
    // Network names are turned away before the '/' test, so "tcp:host/x:502" is never taken as a
    // device path.
    if (!port || !*port || isNetworkPortName(port))
        return std::nullopt;
    // Any '/' makes the name a path, returned unchanged whether or not the device exists.
    if (std::strchr(port, '/'))
        return std::string(port);
    const auto number = comNumber(port);
    if (!number)
        return std::nullopt;
    // A set but empty variable is ignored and falls through to the default path.
    const std::string variable = "KALVEX_COM" + std::to_string(*number);
    if (const char *path = std::getenv(variable.c_str()); path && *path)
        return std::string(path);
    // The COM number is one-based and the device number zero-based: COM1 gives /dev/ttyS0, and
    // COM256 gives /dev/ttyS255.
    return "/dev/ttyS" + std::to_string(*number - 1);
}

bool isNetworkPortName(const char *port)
{
    // This is true for malformed network names too, which keeps devicePathForPort from treating
    // them as device names.
    return networkRest(port).has_value();
}

std::optional<NetworkEndpoint> networkEndpointForPort(const char *port)
{
    const auto rest = networkRest(port);
    if (!rest)
        return std::nullopt;
    const std::string_view address = rest->second;
    // The last colon splits host from port, so an IPv6 address keeps its colons. For example,
    // "tcp:[::1]:502" gives the address "[::1]:502", the port "502" and the host "[::1]", which is
    // then stripped to "::1".
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos || !isPortNumber(address.substr(colon + 1)))
        return std::nullopt;
    std::string_view host = address.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        // A bracketed host must hold a colon, so "[name]" is rejected.
        if (host.find(':') == std::string_view::npos)
            return std::nullopt;
    } else if (host.find(':') != std::string_view::npos) {
        // An IPv6 address needs its brackets, or its last group would pass for the port.
        return std::nullopt;
    }
    // The host is checked after its brackets come off, so a stray bracket inside it fails here.
    if (!isHostText(host))
        return std::nullopt;
    // The port stays text, as validated, for whoever resolves the endpoint.
    return NetworkEndpoint { rest->first, std::string(host),
                             std::string(address.substr(colon + 1)) };
}

} // namespace kalvex
