// SPDX-License-Identifier: GPL-3.0-or-later
#include "serialline.h"

#include "linespeed.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kalvex {

namespace {

// Linux numbers the slave ends of Unix98 pseudo-terminals with these device majors.
constexpr unsigned firstPtySlaveMajor = 136;
constexpr unsigned lastPtySlaveMajor = 143;

bool isPseudoTerminal(const std::string &device)
{
    struct stat info
    {
    };
    if (stat(device.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned deviceMajor = major(info.st_rdev);
    return deviceMajor >= firstPtySlaveMajor && deviceMajor <= lastPtySlaveMajor;
}

} // namespace

std::optional<char> parityForIndex(uint8_t parityIndex)
{
    static constexpr char parities[] = { 'N', 'O', 'E' };
    if (parityIndex >= sizeof parities)
        return std::nullopt;
    return parities[parityIndex];
}

modbus_t *openSerialLine(const std::string &device, int32_t baud, char parity, int &error)
{
    // Asking a pty for parity can fail with EINVAL, and it would mean nothing there anyway.
    if (isPseudoTerminal(device))
        parity = 'N';
    modbus_t *line = modbus_new_rtu(device.c_str(), baud, parity, 8, 1);
    if (!line) {
        error = errno;
        return nullptr;
    }
    if (modbus_connect(line) != 0) {
        error = errno;
        modbus_free(line);
        return nullptr;
    }
    // libmodbus quietly falls back to 9600 for a rate without a termios speed code.
    errno = EINVAL;
    if (!setExactLineSpeed(modbus_get_socket(line), baud)) {
        error = errno;
        closeSerialLine(line);
        return nullptr;
    }
    modbus_flush(line);
    return line;
}

void closeSerialLine(modbus_t *line)
{
    if (!line)
        return;
    modbus_close(line);
    modbus_free(line);
}

} // namespace kalvex
