// SPDX-License-Identifier: GPL-3.0-or-later
// Letting the rest of a broken reply pass before the next request goes out.
#pragma once

#include <chrono>

namespace kalvex {

using SettleClock = std::chrono::steady_clock;

// What a try whose reply failed its checks leaves behind: the rest of that reply may still be
// coming.
struct Settling
{
    // The wait never goes past this.
    SettleClock::time_point deadline;
    // No byte for this long ends the wait.
    SettleClock::duration quiet;
    // When the last byte of the broken reply came.
    SettleClock::time_point since;
};

// Reads and throws away what arrives on the serial device `fd` until the line has been quiet
// as `settling` describes. Returns at once when the device fails.
void settleLine(int fd, const Settling &settling);

} // namespace kalvex
