// SPDX-License-Identifier: GPL-3.0-or-later
// Exact line speeds for rates the classic termios speed codes lack (28800 among them).
#pragma once

#include <cstdint>

namespace kalvex {

// Sets the speed of the open serial device `fd` to exactly `baud` bits per second in both
// directions, unless it already runs at that speed. False when the device refuses.
bool setExactLineSpeed(int fd, int32_t baud);

} // namespace kalvex
