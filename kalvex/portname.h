// Turns the port names the tool stores ("COM1", or a device path) into a device path.
#pragma once

#include <optional>
#include <string>

namespace kalvex {

// "COMn" (any case, n = 1..256 without leading zeros) names the device in the environment
// variable KALVEX_COMn when it is set and not empty, else /dev/ttyS(n-1). A name containing
// "/" is taken as the device path itself. Anything else, the empty name included, names no
// device.
std::optional<std::string> devicePathForPort(const char *port);

} // namespace kalvex
