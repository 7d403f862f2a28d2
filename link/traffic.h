// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

// One call of the link library's invoke_modb as the link layer made it: register accesses with
// their tries, and the calls that go to the library directly (the link probe).
struct TrafficRecord
{
    qint64 time = 0; // wall clock at the request, ms since the epoch
    quint8 station = 0;
    quint8 function = 0;
    quint16 first = 0;
    quint16 count = 0;
    // Written by function 16; read by function 3 when the call succeeded, else empty.
    std::vector<quint16> values;
    qint32 code = 0;
    quint16 tryNumber = 1;
    qint64 durationUs = 0;
    // The bytes on the wire, when the library hands them over: the request with its check, and
    // every byte received for it (none when nothing came). A library without the listener, or
    // a gateway that speaks Modbus TCP, leaves framesKnown false.
    bool framesKnown = false;
    std::vector<quint8> request;
    std::vector<quint8> reply;
};

// Where the records go. While a sink is set, the bound invoke_modb is wrapped by a tap that
// records each call; with no sink the library's own entry point is bound again, so a link
// nobody watches costs nothing. While a sink is set the library's frame listener, when it has
// one, fills in each record's bytes. The sink must not throw.
using TrafficSink = std::function<void(const TrafficRecord &record)>;
void SetTrafficSink(TrafficSink sink);
bool TrafficTapInstalled();

// The try of a register access that the next calls belong to, for as long as this lives;
// calls made outside one count as try 1.
class TrafficTry
{
public:
    explicit TrafficTry(quint16 tryNumber);
    ~TrafficTry();
    TrafficTry(const TrafficTry &) = delete;
    TrafficTry &operator=(const TrafficTry &) = delete;
};

// The clock that times each call, in microseconds from any fixed point. Tests put the virtual
// module's clock here; an empty hook restores the steady clock.
using TrafficClockHook = std::function<qint64()>;
void SetTrafficClockHook(TrafficClockHook hook);
