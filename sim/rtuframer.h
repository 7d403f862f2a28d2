// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting the bytes the module's port hears into request frames.
//
// A frame ends where the line has been quiet for the silent interval. Between two such pauses
// a request of function 3 or 16 is found by its header's length and its CRC wherever it
// starts, and taken as soon as it is complete: one that follows noise without a pause is still
// found, and the bytes before it are thrown away. A frame of any other function has no length
// of its own: it is taken when it is all that came between two pauses, or all that came
// between a pause (or a request) and the next request, and its CRC holds.
//
// The work is linear in the bytes received: each byte is looked at as the start of at most one
// candidate no longer than rtu::MaxRequestLength, at most MaxHeld bytes wait for a pause, and
// a run of unusable bytes is given up in pieces of at most MaxDiscardRun.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

class RtuFramer
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr size_t MaxHeld = 2 * 264;
    static constexpr size_t MaxDiscardRun = 4096;

    struct Event
    {
        enum class Kind { Frame, Discarded };
        Kind kind;
        // For Discarded: "bad-crc" (no request could start there) or "incomplete" (a request
        // cut short by a pause).
        const char *reason = nullptr;
        std::vector<uint8_t> bytes;
    };

    explicit RtuFramer(Clock::duration silentInterval);

    // Bytes that came in at `now`. A pause since the last bytes ends the frame before them.
    void receive(std::span<const uint8_t> bytes, Clock::time_point now);
    // Ends the frame in progress if the line has been quiet for the silent interval by `now`.
    void tick(Clock::time_point now);
    // When tick has something to do: the end of the silent interval after the last byte.
    std::optional<Clock::time_point> nextWake() const;

    // Frames and discarded runs found so far, in the order of the bytes; taken only once.
    std::vector<Event> takeEvents();

private:
    std::span<const uint8_t> held() const;
    void scan(bool atPause);
    void takeFrame(size_t length);
    void dropFront(const char *reason);
    void endRun();
    void consume(size_t length);

    Clock::duration silentInterval_;
    std::vector<uint8_t> buffer_;
    size_t head_ = 0; // buffer_[head_..] is held
    Clock::time_point lastByteAt_ {};
    // Bytes given up since the last frame or pause, and why the first of them was.
    std::vector<uint8_t> run_;
    const char *runReason_ = nullptr;
    // The run began at a frame boundary (a pause or a request) and is whole so far, so it may
    // still be a frame of another function.
    bool runMayBeFrame_ = true;
    std::vector<Event> events_;
};

} // namespace sim
