// SPDX-License-Identifier: GPL-3.0-or-later
#include "linespeed.h"

// The kernel's termios2 carries a free speed value; it cannot share a translation unit with
// <termios.h>, which defines a different struct termios.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace kalvex {

bool setExactLineSpeed(int fd, int32_t baud)
{
    struct termios2 settings
    {
    };
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    const auto speed = static_cast<speed_t>(baud);
    if (settings.c_ospeed == speed && settings.c_ispeed == speed)
        return true;
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ospeed = speed;
    settings.c_ispeed = speed;
    if (ioctl(fd, TCSETS2, &settings) != 0)
        return false;
    return ioctl(fd, TCGETS2, &settings) == 0 && settings.c_ospeed == speed;
}

} // namespace kalvex
