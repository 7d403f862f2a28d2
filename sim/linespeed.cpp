// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/linespeed.h"

// The kernel's termios2 carries the speed as a number; it cannot share a translation unit with
// <termios.h>, which defines a different struct termios.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace sim {

std::optional<unsigned> lineSpeed(int fd)
{
    struct termios2 settings
    {
    };
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return std::nullopt;
    return unsigned(settings.c_ospeed);
}

} // namespace sim
