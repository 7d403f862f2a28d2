// Waiting out a late reply before the next request goes out.
#pragma once

#include <chrono>

namespace kalvex {

using SettleClock = std::chrono::steady_clock;

// What a failed try leaves behind: the rest of a broken reply may still be coming, or a late
// reply not yet begun.
struct Settling
{
    // The wait never goes past this.
    SettleClock::time_point deadline;
    // No byte for this long ends the wait once bytes have come.
    SettleClock::duration quiet;
    // Bytes came just before `since` (a reply that failed its checks): the wait may end after
    // `quiet`. Otherwise it lasts until a byte comes, or to the deadline.
    bool bytesSeen = false;
    SettleClock::time_point since;
};

// Reads and throws away what arrives on the serial device `fd` until the line has been quiet
// as `settling` describes. Returns at once when the device fails.
void settleLine(int fd, const Settling &settling);

} // namespace kalvex
