// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/rtuslave.h"

#include "sim/linespeed.h"
#include "sim/transaction.h"
#include "sim/transactionlog.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <span>
#include <stdlib.h>
#include <sys/stat.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

// Each character counts as 11 bits on the wire, the same figure wireTime uses.
constexpr unsigned NominalBaud = 19200;
constexpr double BitsPerCharacter = 11;
// Above 19200 baud the silent interval stays at its length for 19200 baud and a bit more.
constexpr auto FastSilentInterval = std::chrono::microseconds(1750);
// One call reads at most this much, so a stream of noise never keeps the caller from its
// signals and timers.
constexpr size_t ReadBudget = 64 * 1024;

// 3.5 characters at the given speed: at 9600 baud 3.5 × 11 / 9600 s is about 4.01 ms, and at 19200
// (also used when baudTiming is 0) about 2.005 ms.
RtuFramer::Clock::duration silentInterval(unsigned baudTiming)
{
    const unsigned baud = baudTiming == 0 ? NominalBaud : baudTiming;
    if (baud > NominalBaud)
        return FastSilentInterval;
    return std::chrono::duration_cast<RtuFramer::Clock::duration>(
        std::chrono::duration<double>(3.5 * BitsPerCharacter / baud));
}

// Wraps the current errno, so it must come right after the failing call or after errno is set by
// hand.
[[noreturn]] void fail(const std::string &what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

RtuSlave::RtuSlave(std::vector<Module> modules, Faults &faults, Options options, std::ostream *log)
    : modules_(std::move(modules))
    , module_(*modules_.at(0).module)
    , faults_(faults)
    , options_(std::move(options))
    , log_(log)
    , framer_(silentInterval(options_.baudTiming))
{
    // This side is the one read and written here; clients use the slave side through the symlink.
    master_ = FileDescriptor(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master_.valid())
        fail("posix_openpt");
    if (grantpt(master_.get()) != 0 || unlockpt(master_.get()) != 0)
        fail("grantpt/unlockpt");
    char name[PATH_MAX];
    if (ptsname_r(master_.get(), name, sizeof name) != 0)
        fail("ptsname_r");
    ptyPath_ = name;
    slave_ = FileDescriptor(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave_.valid())
        fail("open " + ptyPath_);
    termios raw {};
    if (tcgetattr(slave_.get(), &raw) != 0)
        fail("tcgetattr");
    // Raw mode passes bytes through unchanged; 19200 is the speed a client finds before setting
    // its own.
    cfmakeraw(&raw);
    cfsetspeed(&raw, B19200);
    if (tcsetattr(slave_.get(), TCSANOW, &raw) != 0)
        fail("tcsetattr");
    // A non-blocking master lets onReadable read until the pty is empty without stalling.
    if (fcntl(master_.get(), F_SETFL, fcntl(master_.get(), F_GETFL) | O_NONBLOCK) != 0)
        fail("fcntl");

    // A symlink left by an earlier run is replaced; anything else at the path is kept.
    struct stat existing
    {
    };
    if (lstat(options_.linkPath.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            // errno is set by hand so the thrown error carries a matching code.
            errno = EEXIST;
            fail(options_.linkPath + " exists and is not a symlink");
        }
        unlink(options_.linkPath.c_str());
    }
    if (symlink(ptyPath_.c_str(), options_.linkPath.c_str()) != 0)
        fail("symlink " + options_.linkPath);
    // Set only once the link exists, so the destructor never removes a path it did not create.
    linked_ = true;
}

RtuSlave::~RtuSlave()
{
    if (linked_) {
        char target[PATH_MAX];
        // readlink does not terminate the text, so only `length` bytes are compared; the link is
        // removed only while it still points at this pty, so one a later run made is left alone.
        const ssize_t length = readlink(options_.linkPath.c_str(), target, sizeof target - 1);
        if (length >= 0 && std::string(target, size_t(length)) == ptyPath_)
            unlink(options_.linkPath.c_str());
    }
}

void RtuSlave::onReadable(Clock::time_point now)
{
    uint8_t chunk[4096];
    // Each chunk is framed and its events queued before the next read, and every chunk of one call
    // shares the same `now`.
    for (size_t total = 0; total < ReadBudget;) {
        const ssize_t n = read(master_.get(), chunk, sizeof chunk);
        if (n <= 0)
            break;
        total += size_t(n);
        framer_.receive({ chunk, size_t(n) }, now);
        takeFramerEvents();
    }
    serveQueued(now);
}

void RtuSlave::onTimer(Clock::time_point now)
{
    // A due held reply leaves before the framer is ticked, so requests waiting behind it can be
    // served in this same call.
    sendDue(now);
    framer_.tick(now);
    takeFramerEvents();
    serveQueued(now);
}

std::optional<RtuSlave::Clock::time_point> RtuSlave::nextWake() const
{
    // The earliest of the framer's pause, the held reply and the first late reply; late_ is
    // sorted, so its front is the soonest.
    std::optional<Clock::time_point> wake = framer_.nextWake();
    const auto earliest = [&wake](Clock::time_point due) {
        if (!wake || due < *wake)
            wake = due;
    };
    if (held_)
        earliest(held_->due);
    if (!late_.empty())
        earliest(late_.front().due);
    return wake;
}

void RtuSlave::takeFramerEvents()
{
    for (RtuFramer::Event &event : framer_.takeEvents()) {
        if (event.kind == RtuFramer::Event::Kind::Discarded)
            logLine(discardedLine(module_.now(), event.reason, event.bytes));
        else if (requests_.size() >= MaxQueued)
            logLine(discardedLine(module_.now(), "overrun", event.bytes));
        else
            requests_.push_back(std::move(event.bytes));
    }
}

void RtuSlave::serveQueued(Clock::time_point now)
{
    // Serving stops as soon as a reply is held back; the rest wait until sendDue releases it.
    while (!held_ && !requests_.empty()) {
        const std::vector<uint8_t> frame = std::move(requests_.front());
        requests_.pop_front();
        serve(frame, now);
    }
}

void RtuSlave::serve(const std::vector<uint8_t> &frame, Clock::time_point now)
{
    const rtu::Request request = rtu::decodeRequest(frame);
    VirtualModule *module = addressed(request.station);
    // A station no module answers gets no reply and no log line.
    if (!module)
        return;
    // A write whose byte count disagrees with its count reaches the module without values,
    // which it refuses as an illegal value.
    const uint16_t *values
        = request.malformed || request.values.empty() ? nullptr : request.values.data();
    const Outcome outcome
        = runTransaction(*module, faults_, request.function, request.first, request.count, values);
    if (served_)
        served_();
    // The log line is built now but written when the reply leaves, or at once for a silent reply.
    std::string line = transactionLine(
        module_.now(),
        { request.station, request.function, request.first, request.count, request.values },
        outcome);
    if (outcome.reply.kind == Reply::Kind::Silent) {
        logLine(line);
        return;
    }
    // A Garbage reply carries a valid CRC; a Crc fault spoils the CRC of an otherwise proper
    // reply.
    std::vector<uint8_t> reply = outcome.fault == ReplyFault::Garbage
        ? rtu::encodeGarbage(request)
        : rtu::encodeReply(request, outcome.reply);
    if (outcome.fault == ReplyFault::Crc)
        rtu::spoilCrc(reply);
    // The delay plus the wire time of request and reply: at --baud-timing 9600, an 8-byte request
    // and a 9-byte reply add 17 × 11 / 9600 s, about 19.5 ms.
    const Clock::time_point due
        = now + std::chrono::milliseconds(outcome.delayMs) + wireTime(frame.size() + reply.size());
    OutgoingReply outgoing { due, std::move(reply), std::move(line) };
    if (outcome.late) {
        // upper_bound places a reply after others due at the same time, so late replies with equal
        // due times leave in the order they were served.
        const auto later = std::upper_bound(
            late_.begin(), late_.end(), due,
            [](Clock::time_point t, const OutgoingReply &r) { return t < r.due; });
        late_.insert(later, std::move(outgoing));
    } else if (due > now) {
        held_ = std::move(outgoing);
    } else {
        // With no delay and no baud timing the reply goes out at once and the module stays free.
        send(outgoing);
    }
}

void RtuSlave::sendDue(Clock::time_point now)
{
    if (held_ && held_->due <= now) {
        send(*held_);
        held_.reset();
    }
    while (!late_.empty() && late_.front().due <= now) {
        send(late_.front());
        late_.erase(late_.begin());
    }
}

void RtuSlave::send(const OutgoingReply &reply)
{
    // The line goes first: once a client holds its reply, the log shows the transaction.
    logLine(reply.logLine);
    const std::vector<uint8_t> &bytes = reply.bytes;
    size_t sent = 0;
    // Interrupted writes are retried; any other failure or a zero-byte write, EAGAIN on the
    // non-blocking master included, ends the send with the rest of the reply unwritten.
    while (sent < bytes.size()) {
        const ssize_t n = write(master_.get(), bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

void RtuSlave::logLine(const std::string &line)
{
    // std::endl flushes, so each line reaches the log as it is written.
    if (log_)
        *log_ << line << std::endl;
}

VirtualModule *RtuSlave::addressed(uint8_t station) const
{
    std::optional<unsigned> speed;
    // The first module in order with this station that listens at the current line speed wins; the
    // speed is read at most once per call, and only when a module needs it.
    for (const Module &entry : modules_) {
        const ModbusSettings settings = entry.module->settings();
        if (settings.station != station)
            continue;
        if (entry.ownSpeedOnly) {
            if (!speed)
                speed = lineSpeed(slave_.get());
            if (speed != settings.baud)
                continue;
        }
        return entry.module;
    }
    return nullptr;
}

RtuSlave::Clock::duration RtuSlave::wireTime(size_t bytes) const
{
    // Without --baud-timing replies take no wire time; otherwise each byte takes 11 bits at that
    // speed.
    if (options_.baudTiming == 0)
        return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(bytes) * 11.0 / options_.baudTiming));
}

} // namespace sim
