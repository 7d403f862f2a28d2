// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/traffic.h"

#include "link/linklibrary.h"
#include "link/registers.h"

#include <QDateTime>

#include <chrono>

namespace {

TrafficSink sink;
TrafficClockHook clockHook;
invoke_modb_fn library = nullptr;
quint16 currentTry = 1;
// The record of the call under way, for the frame listener; null between calls.
TrafficRecord *pending = nullptr;

qint64 nowUs()
{
    if (clockHook)
        return clockHook();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void KALVEX_CALL takeFrame(const KalvexFrame *frame, void *)
{
    if (!pending || !frame)
        return;
    pending->framesKnown = true;
    if (frame->request && frame->requestLength > 0)
        pending->request.assign(frame->request, frame->request + frame->requestLength);
    if (frame->reply && frame->replyLength > 0)
        pending->reply.assign(frame->reply, frame->reply + frame->replyLength);
}

int32_t KALVEX_CALL tap(uint8_t station, uint8_t function, uint16_t first, uint16_t count,
                        uint16_t *data)
{
    TrafficRecord record;
    record.time = QDateTime::currentMSecsSinceEpoch();
    record.station = station;
    record.function = function;
    record.first = first;
    record.count = count;
    record.tryNumber = currentTry;
    // The library reads the data of a write before it answers, so they are taken before.
    if (function == FunctionWriteMultipleRegisters && data)
        record.values.assign(data, data + count);
    const qint64 start = nowUs();
    pending = &record;
    record.code = library(station, function, first, count, data);
    pending = nullptr;
    record.durationUs = nowUs() - start;
    if (function == FunctionReadHoldingRegisters && record.code == 0 && data)
        record.values.assign(data, data + count);
    if (sink)
        sink(record);
    return record.code;
}

// Only the transaction entry point is swapped: binding the entry points anew would count as
// binding another library and forget what the start-up binding found beside them.
void install()
{
    const invoke_modb_fn bound = LinkLibrary().invoke_modb;
    if (bound == &tap || !bound)
        return;
    library = ReplaceTransactionEntryPoint(&tap);
    ListenToFrames(&takeFrame, nullptr);
}

// Only the tap is taken out: a library bound meanwhile stays as it is.
void remove()
{
    if (LinkLibrary().invoke_modb != &tap)
        return;
    ReplaceTransactionEntryPoint(library);
    ListenToFrames(nullptr, nullptr);
}
} // namespace

void SetTrafficSink(TrafficSink newSink)
{
    sink = std::move(newSink);
    if (sink)
        install();
    else
        remove();
}

bool TrafficTapInstalled()
{
    return LinkLibrary().invoke_modb == &tap;
}

TrafficTry::TrafficTry(quint16 tryNumber)
{
    currentTry = tryNumber;
}

TrafficTry::~TrafficTry()
{
    currentTry = 1;
}

void SetTrafficClockHook(TrafficClockHook hook)
{
    clockHook = std::move(hook);
}
