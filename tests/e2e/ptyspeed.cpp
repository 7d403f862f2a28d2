// SPDX-License-Identifier: GPL-3.0-or-later
#include "ptyspeed.h"

// termios2 shows a speed without a classic termios code; it cannot share a translation unit
// with <termios.h>.
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

int64_t lineSpeedOf(const char *path)
{
    const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct termios2 settings
    {
    };
    const int rc = ioctl(fd, TCGETS2, &settings);
    close(fd);
    return rc == 0 ? int64_t(settings.c_ospeed) : -1;
}
