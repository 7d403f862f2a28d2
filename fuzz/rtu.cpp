// SPDX-License-Identifier: GPL-3.0-or-later
// vk280-sim's serial port without the pty: bytes arrive in chunks with pauses between them, are
// cut into frames, and each frame addressed to the module is decoded, served behind line faults
// and answered. Every byte received comes out once, in order, as a frame or as discarded; a
// frame holds a valid CRC; a read answered carries exactly the registers asked for, as the
// module holds them; every reply is a whole frame of its kind. Whatever came before, a request
// sent after the line has been quiet for the silent interval is found.
//
// The first input byte picks the faults; then each chunk is a pause (in tenths of a millisecond),
// a length and that many bytes.
#include "fuzz/check.h"

#include "sim/faults.h"
#include "sim/rtuframe.h"
#include "sim/rtuframer.h"
#include "sim/transaction.h"
#include "sim/virtualmodule.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <vector>

namespace {

using Clock = sim::RtuFramer::Clock;
constexpr auto SilentInterval = std::chrono::microseconds(1750);

sim::Faults faultsFrom(uint8_t bits)
{
    sim::Faults faults;
    faults.silence = (bits & 0x03) == 0x03;
    if (bits & 0x04) {
        faults.exceptionCode = uint8_t(1 + (bits >> 5));
        faults.exceptionReplies = 1;
    }
    faults.garbageReplies = (bits >> 3) & 1;
    faults.crcReplies = (bits >> 4) & 1;
    return faults;
}

void checkReply(const sim::rtu::Request &request, const sim::Outcome &outcome,
                const sim::VirtualModule &module)
{
    const sim::Reply &reply = outcome.reply;
    if (reply.kind == sim::Reply::Kind::Silent)
        return;
    const std::vector<uint8_t> frame = outcome.fault == sim::ReplyFault::Garbage
        ? sim::rtu::encodeGarbage(request)
        : sim::rtu::encodeReply(request, reply);
    FUZZ_CHECK(sim::rtu::hasValidCrc(frame));
    FUZZ_CHECK(frame[0] == request.station);
    if (outcome.fault == sim::ReplyFault::Garbage)
        return;
    if (reply.kind == sim::Reply::Kind::Exception) {
        FUZZ_CHECK(reply.exceptionCode >= 1 && reply.exceptionCode <= 8);
        FUZZ_CHECK(frame.size() == 5 && frame[1] == (request.function | 0x80));
    } else if (request.function == 3) {
        FUZZ_CHECK(reply.values.size() == request.count);
        FUZZ_CHECK(frame.size() == 5 + 2 * reply.values.size() && frame[2] == 2 * request.count);
        for (size_t i = 0; i < reply.values.size(); ++i)
            FUZZ_CHECK(module.peek(uint16_t(request.first + i)) == reply.values[i]);
    } else {
        FUZZ_CHECK(request.function == 16 && !request.malformed);
        FUZZ_CHECK(frame.size() == 8);
    }
}

struct Port
{
    sim::VirtualModule module;
    sim::Faults faults;
    sim::RtuFramer framer { SilentInterval };
    Clock::time_point start {};
    Clock::time_point now {};
    std::vector<uint8_t> received;
    std::vector<uint8_t> accounted;
    std::vector<std::vector<uint8_t>> frames;

    void wait(Clock::duration pause)
    {
        now += pause;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
        module.advance(uint64_t(ms.count()) - module.now());
    }

    void receive(std::span<const uint8_t> bytes)
    {
        framer.receive(bytes, now);
        received.insert(received.end(), bytes.begin(), bytes.end());
        takeEvents();
    }

    void quiet()
    {
        wait(SilentInterval);
        framer.tick(now);
        takeEvents();
    }

    void takeEvents()
    {
        for (const sim::RtuFramer::Event &event : framer.takeEvents()) {
            accounted.insert(accounted.end(), event.bytes.begin(), event.bytes.end());
            if (event.kind == sim::RtuFramer::Event::Kind::Frame)
                serve(event.bytes);
        }
    }

    void serve(const std::vector<uint8_t> &frame)
    {
        FUZZ_CHECK(sim::rtu::hasValidCrc(frame) && frame.size() <= sim::rtu::MaxRequestLength);
        frames.push_back(frame);
        const sim::rtu::Request request = sim::rtu::decodeRequest(frame);
        if (request.station != module.settings().station)
            return;
        // As the slave does: a write whose byte count disagrees with its count has no values.
        const uint16_t *values
            = request.malformed || request.values.empty() ? nullptr : request.values.data();
        const sim::Outcome outcome = sim::runTransaction(module, faults, request.function,
                                                         request.first, request.count, values);
        checkReply(request, outcome, module);
    }
};

std::vector<uint8_t> statusRequest(uint8_t station)
{
    std::vector<uint8_t> frame { station, 3, 0x04, 0x00, 0x00, 0x03 };
    const uint16_t crc = sim::rtu::crc16(frame);
    frame.push_back(uint8_t(crc & 0xFF));
    frame.push_back(uint8_t(crc >> 8));
    return frame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    Port port;
    port.faults = faultsFrom(data[0]);
    size_t at = 1;
    while (at + 2 <= size) {
        const auto pause = std::chrono::microseconds(100 * data[at]);
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        at += 2;
        port.wait(pause);
        port.receive({ data + at, length });
        at += length;
    }
    port.quiet();
    FUZZ_CHECK(port.accounted == port.received);

    const std::vector<uint8_t> request = statusRequest(port.module.settings().station);
    port.frames.clear();
    port.receive(request);
    port.quiet();
    FUZZ_CHECK(port.frames.size() == 1 && port.frames.front() == request);
    FUZZ_CHECK(port.accounted == port.received);
    return 0;
}
