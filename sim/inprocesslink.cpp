// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/inprocesslink.h"

#include "sim/transaction.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace sim {

namespace {

// The entry points are plain function pointers with no context, so they reach the one live link
// through this pointer, set by the constructor and cleared by the destructor.
InProcessLink *active = nullptr;

int32_t KALVEX_CALL initCommEntry(const char *port, int32_t baud, uint8_t parity)
{
    // Without a live link the entry points act as if no port were open: send-and-receive gives -1,
    // the parameter enumeration 0, and setTout does nothing.
    return active ? active->initComm(port, baud, parity) : KALVEX_PORT_NOT_OPEN;
}

int32_t KALVEX_CALL invokeModbEntry(uint8_t station, uint8_t function, uint16_t first,
                                    uint16_t count, uint16_t *data)
{
    return active ? active->invokeModb(station, function, first, count, data)
                  : KALVEX_PORT_NOT_OPEN;
}

int32_t KALVEX_CALL enumParametersEntry()
{
    return active ? active->enumParameters() : 0;
}

int32_t KALVEX_CALL sendAndReceiveEntry(const uint8_t *, int32_t, uint8_t *, int32_t)
{
    // The buffers are ignored; InProcessLink::sendAndReceive only records the call.
    return active ? active->sendAndReceive() : -1;
}

void KALVEX_CALL setToutEntry(int32_t timeout)
{
    if (active)
        active->setTout(timeout);
}

} // namespace

InProcessLink::InProcessLink()
{
    // A second link would take the entry points over from the first, so construction throws
    // instead.
    if (active)
        throw std::logic_error("only one InProcessLink may exist at a time");
    active = this;
}

InProcessLink::~InProcessLink()
{
    active = nullptr;
}

KalvexEntryPoints InProcessLink::entryPoints()
{
    return { initCommEntry, invokeModbEntry, enumParametersEntry, sendAndReceiveEntry,
             setToutEntry };
}

void InProcessLink::failNext(unsigned calls, int32_t code)
{
    // Appends `calls` copies of `code`: failNext(2, 17) then failNext(1, 14) fails the next three
    // invokes with 17, 17, 14; zero calls adds nothing.
    failures_.insert(failures_.end(), calls, code);
}

std::vector<LinkCall> InProcessLink::invokes() const
{
    std::vector<LinkCall> result;
    // Keeps only the invoke_modb records, in call order.
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(result),
                 [](const LinkCall &call) { return call.kind == LinkCall::Kind::InvokeModb; });
    return result;
}

int32_t InProcessLink::initComm(const char *port, int32_t baud, uint8_t parity)
{
    LinkCall call(LinkCall::Kind::InitComm);
    // A null port name is recorded and looked up as the empty name.
    call.port = port ? port : "";
    call.baud = baud;
    call.parity = parity;
    const auto preset = initResults_.find(call.port);
    call.result = preset == initResults_.end() ? 0 : preset->second;
    // As with a real port, a failed open leaves no port open, also not the one before.
    open_ = call.result == 0;
    baud_ = baud;
    parity_ = parity;
    calls_.push_back(call);
    return call.result;
}

int32_t InProcessLink::invokeModb(uint8_t station, uint8_t function, uint16_t first, uint16_t count,
                                  uint16_t *data)
{
    LinkCall call(LinkCall::Kind::InvokeModb);
    call.station = station;
    call.function = function;
    call.first = first;
    call.count = count;
    // Written values are taken from the caller's buffer before the transaction, so the record
    // shows what was sent whatever the result; a count over the write limit records none, as that
    // call fails with KALVEX_BUFFER_TOO_SMALL.
    if (function == 16 && data && count <= VirtualModule::MaxWriteCount)
        call.values.assign(data, data + count);
    // transact fills call.values with the registers read, and only for a successful function 3.
    call.result = transact(station, function, first, count, data, call);
    calls_.push_back(call);
    return call.result;
}

void InProcessLink::setTout(int32_t timeout)
{
    LinkCall call(LinkCall::Kind::SetTout);
    call.timeout = timeout;
    // A zero or negative time-out is recorded but keeps the previous one, so timeoutMs_ stays
    // positive.
    if (timeout > 0)
        timeoutMs_ = timeout;
    calls_.push_back(call);
}

int32_t InProcessLink::enumParameters()
{
    calls_.push_back(LinkCall(LinkCall::Kind::EnumParameters));
    return 0;
}

int32_t InProcessLink::sendAndReceive()
{
    LinkCall call(LinkCall::Kind::SendAndReceive);
    call.result = -1;
    calls_.push_back(call);
    return call.result;
}

VirtualModule *InProcessLink::addressed(uint8_t station)
{
    // A module set to another station, speed or parity does not understand the request.
    const auto listens = [&](const VirtualModule &module) {
        const ModbusSettings settings = module.settings();
        // baud_ and parity_ are those of the last init_comm.
        return station == settings.station && uint32_t(baud_) == settings.baud
            && parity_ == settings.parity;
    };
    // The link's own module is tried first, then the added ones in the order they were added; the
    // first that listens serves the request.
    if (listens(module_))
        return &module_;
    const auto other = std::find_if(others_.begin(), others_.end(), listens);
    return other == others_.end() ? nullptr : &*other;
}

int32_t InProcessLink::transact(uint8_t station, uint8_t function, uint16_t first, uint16_t count,
                                uint16_t *data, LinkCall &call)
{
    // A queued failure is used up before any argument check or port test, so it hits even a call
    // that would otherwise be rejected.
    if (!failures_.empty()) {
        const int32_t code = failures_.front();
        failures_.pop_front();
        return code;
    }
    if (function != 3 && function != 16)
        return KALVEX_UNSUPPORTED_FUNCTION;
    const uint16_t limit
        = function == 3 ? VirtualModule::MaxReadCount : VirtualModule::MaxWriteCount;
    // The limit is tested before the other arguments: reading 126 registers from station 0 gives
    // KALVEX_BUFFER_TOO_SMALL, not KALVEX_INVALID_REQUEST.
    if (count > limit)
        return KALVEX_BUFFER_TOO_SMALL;
    if (station < 1 || station > 247 || count == 0 || !data)
        return KALVEX_INVALID_REQUEST;
    if (!open_)
        return KALVEX_PORT_NOT_OPEN;

    VirtualModule *const module = addressed(station);
    if (!module)
        return KALVEX_NO_ANSWER;

    const Outcome outcome = runTransaction(*module, faults_, function, first, count, data);
    if (outcome.reply.kind == Reply::Kind::Silent)
        return KALVEX_NO_ANSWER;
    if (outcome.delayMs > 0) {
        // A reply later than the time-out is no answer: the wait ends at the time-out.
        if (outcome.delayMs > unsigned(timeoutMs_)) {
            // With the default 500 ms time-out, a 700 ms delay advances the clock by 500 ms and
            // gives KALVEX_NO_ANSWER; a 300 ms delay advances it by 300 ms and the reply is then
            // used.
            module->advance(uint64_t(timeoutMs_));
            return KALVEX_NO_ANSWER;
        }
        module->advance(outcome.delayMs);
    }
    // Garbage and crc are tested after the delay, so a delayed bad reply still costs its time.
    if (outcome.fault == ReplyFault::Garbage)
        return KALVEX_BAD_REPLY;
    if (outcome.fault == ReplyFault::Crc)
        return KALVEX_CRC_ERROR;
    if (outcome.reply.kind == Reply::Kind::Exception) {
        // libkalvex passes on the Modbus exception codes 1..8 and takes any other for nonsense.
        const uint8_t code = outcome.reply.exceptionCode;
        return code >= 1 && code <= 8 ? int32_t(code) : int32_t(KALVEX_BAD_REPLY);
    }
    if (function == 3) {
        // Only a read copies values back; after a write the caller's buffer is left as it was.
        std::copy(outcome.reply.values.begin(), outcome.reply.values.end(), data);
        call.values = outcome.reply.values;
    }
    return 0;
}

} // namespace sim
