#include "sim/rtuslave.h"

#include "sim/transaction.h"
#include "sim/transactionlog.h"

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

// Bytes of a frame arrive together on a pty; a rest that waits this long is given up.
constexpr auto FrameGap = std::chrono::milliseconds(20);

[[noreturn]] void fail(const std::string &what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

RtuSlave::RtuSlave(VirtualModule &module, Faults &faults, Options options, std::ostream *log)
    : module_(module)
    , faults_(faults)
    , options_(std::move(options))
    , log_(log)
{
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
    cfmakeraw(&raw);
    cfsetspeed(&raw, B19200);
    if (tcsetattr(slave_.get(), TCSANOW, &raw) != 0)
        fail("tcsetattr");
    if (fcntl(master_.get(), F_SETFL, fcntl(master_.get(), F_GETFL) | O_NONBLOCK) != 0)
        fail("fcntl");

    // A symlink left by an earlier run is replaced; anything else at the path is kept.
    struct stat existing
    {
    };
    if (lstat(options_.linkPath.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            errno = EEXIST;
            fail(options_.linkPath + " exists and is not a symlink");
        }
        unlink(options_.linkPath.c_str());
    }
    if (symlink(ptyPath_.c_str(), options_.linkPath.c_str()) != 0)
        fail("symlink " + options_.linkPath);
    linked_ = true;
}

RtuSlave::~RtuSlave()
{
    if (linked_) {
        char target[PATH_MAX];
        const ssize_t length = readlink(options_.linkPath.c_str(), target, sizeof target - 1);
        if (length >= 0 && std::string(target, size_t(length)) == ptyPath_)
            unlink(options_.linkPath.c_str());
    }
}

void RtuSlave::onReadable(Clock::time_point now)
{
    uint8_t chunk[512];
    for (;;) {
        const ssize_t n = read(master_.get(), chunk, sizeof chunk);
        if (n <= 0)
            break;
        received_.insert(received_.end(), chunk, chunk + n);
        lastByteAt_ = now;
    }
    process(now);
}

void RtuSlave::onTimer(Clock::time_point now)
{
    if (pending_ && pending_->due <= now) {
        send(*pending_);
        pending_.reset();
    }
    if (!pending_ && !received_.empty() && now - lastByteAt_ >= FrameGap) {
        logDropped();
        logLine(discardedLine(module_.now(), "incomplete", received_));
        received_.clear();
    }
    process(now);
}

std::optional<RtuSlave::Clock::time_point> RtuSlave::nextWake() const
{
    if (pending_)
        return pending_->due;
    if (!received_.empty())
        return lastByteAt_ + FrameGap;
    return std::nullopt;
}

void RtuSlave::process(Clock::time_point now)
{
    while (!pending_ && !received_.empty()) {
        const rtu::Scan scan = rtu::scanRequest(received_);
        if (scan.kind == rtu::Scan::Kind::NeedMore) {
            // Still incomplete, unless a whole frame follows: then the start was noise.
            const size_t noise = noiseBeforeFrame();
            if (noise == 0)
                return;
            dropped_.insert(dropped_.end(), received_.begin(), received_.begin() + noise);
            received_.erase(received_.begin(), received_.begin() + noise);
            continue;
        }
        if (scan.kind == rtu::Scan::Kind::BadCrc) {
            // Skip a byte and look again: the next frame may start right behind the noise.
            dropped_.push_back(received_.front());
            received_.erase(received_.begin());
            continue;
        }
        logDropped();
        const std::vector<uint8_t> frame(received_.begin(), received_.begin() + scan.length);
        received_.erase(received_.begin(), received_.begin() + scan.length);
        serve(frame, now);
    }
}

size_t RtuSlave::noiseBeforeFrame() const
{
    const std::span<const uint8_t> bytes(received_);
    for (size_t offset = 1; offset + 1 < bytes.size(); ++offset) {
        if (rtu::scanRequest(bytes.subspan(offset)).kind == rtu::Scan::Kind::Frame)
            return offset;
    }
    return 0;
}

void RtuSlave::serve(const std::vector<uint8_t> &frame, Clock::time_point now)
{
    const rtu::Request request = rtu::decodeRequest(frame);
    if (request.station != module_.settings().station)
        return;
    // A write whose byte count disagrees with its count reaches the module without values,
    // which it refuses as an illegal value.
    const uint16_t *values
        = request.malformed || request.values.empty() ? nullptr : request.values.data();
    const Outcome outcome
        = runTransaction(module_, faults_, request.function, request.first, request.count, values);
    if (served_)
        served_();
    std::string line = transactionLine(
        module_.now(),
        { request.station, request.function, request.first, request.count, request.values },
        outcome);
    if (outcome.reply.kind == Reply::Kind::Silent) {
        logLine(line);
        return;
    }
    std::vector<uint8_t> reply = outcome.fault == ReplyFault::Garbage
        ? rtu::encodeGarbage(request)
        : rtu::encodeReply(request, outcome.reply);
    if (outcome.fault == ReplyFault::Crc)
        rtu::spoilCrc(reply);
    const Clock::time_point due
        = now + std::chrono::milliseconds(outcome.delayMs) + wireTime(frame.size() + reply.size());
    pending_ = PendingReply { due, std::move(reply), std::move(line) };
    if (due <= now) {
        send(*pending_);
        pending_.reset();
    }
}

void RtuSlave::send(const PendingReply &reply)
{
    // The line goes first: once a client holds its reply, the log shows the transaction.
    logLine(reply.logLine);
    const std::vector<uint8_t> &bytes = reply.bytes;
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = write(master_.get(), bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

void RtuSlave::logDropped()
{
    if (dropped_.empty())
        return;
    logLine(discardedLine(module_.now(), "bad-crc", dropped_));
    dropped_.clear();
}

void RtuSlave::logLine(const std::string &line)
{
    if (log_)
        *log_ << line << std::endl;
}

RtuSlave::Clock::duration RtuSlave::wireTime(size_t bytes) const
{
    if (options_.baudTiming == 0)
        return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(bytes) * 11.0 / options_.baudTiming));
}

} // namespace sim
