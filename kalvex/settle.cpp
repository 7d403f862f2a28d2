// SPDX-License-Identifier: GPL-3.0-or-later
#include "settle.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kalvex {

namespace {

// Reads whatever is waiting, without ever blocking. -1 when the device failed.
int discardWaiting(int fd)
{
    // FIONREAD gives the number of queued bytes, so each read asks for no more than is there and
    // never blocks. The function loops until the queue is empty and returns the count discarded.
    int total = 0;
    for (;;) {
        int waiting = 0;
        if (ioctl(fd, FIONREAD, &waiting) != 0)
            return -1;
        if (waiting <= 0)
            return total;
        char scratch[256];
        const ssize_t n = read(fd, scratch, std::min<size_t>(sizeof scratch, size_t(waiting)));
        if (n < 0 && errno == EINTR)
            continue;
        // A read that returns nothing although bytes were reported counts as a device failure.
        if (n <= 0)
            return -1;
        total += int(n);
    }
}

// Splits a duration into whole seconds and nanoseconds for ppoll. Using floor keeps the nanosecond
// part non-negative.
timespec timespecOf(SettleClock::duration duration)
{
    const auto seconds = std::chrono::floor<std::chrono::seconds>(duration);
    const auto nanoseconds
        = std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
    return { time_t(seconds.count()), long(nanoseconds.count()) };
}

} // namespace

void settleLine(int fd, const Settling &settling)
{
    // Quiet time is counted from the broken reply's last byte and restarts at every batch thrown
    // away.
    SettleClock::time_point lastByte = settling.since;
    for (;;) {
        const int discarded = discardWaiting(fd);
        if (discarded < 0)
            return;
        const SettleClock::time_point now = SettleClock::now();
        if (discarded > 0)
            lastByte = now;
        // The wait ends at the earlier of the deadline and the quiet expiry. For example, with
        // quiet 5 ms and deadline since+50 ms, a byte at since+3 ms moves the end to since+8 ms.
        const SettleClock::time_point end = std::min(settling.deadline, lastByte + settling.quiet);
        if (now >= end)
            return;
        pollfd entry { fd, POLLIN, 0 };
        const timespec wait = timespecOf(end - now);
        // ppoll takes the remaining time with nanosecond precision. An EINTR simply loops and
        // recomputes the remaining time.
        const int ready = ppoll(&entry, 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR)
            return;
        // An error or hang-up with no data pending ends the wait. With data still pending, the
        // loop goes round to drain it first.
        if (ready > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0
            && (entry.revents & POLLIN) == 0)
            return;
    }
}

} // namespace kalvex
