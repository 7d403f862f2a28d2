// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/rtuframer.h"

#include "sim/rtuframe.h"

#include <utility>

namespace sim {

namespace {

// The reasons are string literals, so events can point at them for as long as they are kept.
const char *const BadCrc = "bad-crc";
const char *const Incomplete = "incomplete";

} // namespace

RtuFramer::RtuFramer(Clock::duration silentInterval)
    : silentInterval_(silentInterval)
{ }

void RtuFramer::receive(std::span<const uint8_t> bytes, Clock::time_point now)
{
    // Ticking first lets a pause that ended before these bytes close the earlier frame, so the new
    // bytes start a fresh one.
    tick(now);
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    lastByteAt_ = now;
    scan(false);
}

void RtuFramer::tick(Clock::time_point now)
{
    const auto wake = nextWake();
    if (!wake || now < *wake)
        return;
    // At the pause nothing held can grow any more, so scan(true) judges all of it and the
    // remaining run is emitted.
    scan(true);
    endRun();
    buffer_.clear();
    head_ = 0;
}

std::optional<RtuFramer::Clock::time_point> RtuFramer::nextWake() const
{
    // With nothing held and no run pending there is no frame to end, so no wake is needed.
    if (held().empty() && run_.empty())
        return std::nullopt;
    return lastByteAt_ + silentInterval_;
}

std::vector<RtuFramer::Event> RtuFramer::takeEvents()
{
    // Leaves events_ empty, so each event is handed out once.
    return std::exchange(events_, {});
}

std::span<const uint8_t> RtuFramer::held() const
{
    return std::span<const uint8_t>(buffer_).subspan(head_);
}

void RtuFramer::scan(bool atPause)
{
    while (!held().empty()) {
        const rtu::Scan scan = rtu::scanRequest(held());
        if (scan.kind == rtu::Scan::Kind::Frame) {
            takeFrame(scan.length);
            continue;
        }
        // Before the pause only a request at the front is taken, unless too much is held:
        // then no frame can start at the front that would fit.
        if (!atPause && held().size() <= MaxHeld)
            return;
        // A frame of another function is only taken when it is everything held since a boundary,
        // nothing was dropped before it, and it fits the longest request.
        if (atPause && run_.empty() && runMayBeFrame_ && scan.kind == rtu::Scan::Kind::OtherFunction
            && held().size() <= rtu::MaxRequestLength && rtu::hasValidCrc(held())) {
            events_.push_back({ Event::Kind::Frame, nullptr, { held().begin(), held().end() } });
            consume(held().size());
            return;
        }
        // At the pause a request still short of its length was cut off; anything else at the front
        // counts as noise.
        dropFront(scan.kind == rtu::Scan::Kind::NeedMore ? Incomplete : BadCrc);
    }
}

void RtuFramer::takeFrame(size_t length)
{
    // Ending the run first keeps events in byte order and lets the run before this request still
    // be judged as a frame of another function.
    endRun();
    events_.push_back({ Event::Kind::Frame, nullptr, { held().begin(), held().begin() + length } });
    consume(length);
    runMayBeFrame_ = true;
}

void RtuFramer::dropFront(const char *reason)
{
    if (run_.empty())
        runReason_ = reason;
    run_.push_back(held().front());
    consume(1);
    // A run that reaches MaxDiscardRun is emitted at once; the bytes after it no longer start at a
    // boundary, so they cannot be a frame.
    if (run_.size() >= MaxDiscardRun) {
        endRun();
        runMayBeFrame_ = false;
    }
}

void RtuFramer::endRun()
{
    if (run_.empty()) {
        runMayBeFrame_ = true;
        return;
    }
    // A frame of another function right before a request (no pause between them) is a frame.
    const bool frame = runMayBeFrame_ && run_.size() <= rtu::MaxRequestLength
        && rtu::hasValidCrc(run_) && rtu::scanRequest(run_).kind == rtu::Scan::Kind::OtherFunction;
    events_.push_back({ frame ? Event::Kind::Frame : Event::Kind::Discarded,
                        frame ? nullptr : runReason_, std::move(run_) });
    // A moved-from vector is only valid, not surely empty, hence the clear.
    run_.clear();
    runMayBeFrame_ = true;
}

void RtuFramer::consume(size_t length)
{
    // For example, with 600 bytes in buffer_ and head_ at 301, the 301 used bytes are erased and
    // head_ returns to 0.
    head_ += length;
    // Compacting only once the front half is used up keeps the moving linear.
    if (head_ == buffer_.size()) {
        buffer_.clear();
        head_ = 0;
    } else if (head_ > buffer_.size() / 2) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(head_));
        head_ = 0;
    }
}

} // namespace sim
