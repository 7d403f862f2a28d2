#include "portname.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace kalvex {

namespace {

constexpr int maxComNumber = 256;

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

} // namespace

std::optional<std::string> devicePathForPort(const char *port)
{
    if (!port || !*port)
        return std::nullopt;
    if (std::strchr(port, '/'))
        return std::string(port);
    const auto number = comNumber(port);
    if (!number)
        return std::nullopt;
    const std::string variable = "KALVEX_COM" + std::to_string(*number);
    if (const char *path = std::getenv(variable.c_str()); path && *path)
        return std::string(path);
    return "/dev/ttyS" + std::to_string(*number - 1);
}

} // namespace kalvex
