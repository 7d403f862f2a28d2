// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/readahead.h"

#include "link/latereply.h"
#include "link/linklibrary.h"
#include "link/registeraccess.h"

#include <algorithm>
#include <array>
#include <thread>

namespace {
constexpr quint8 FunctionReadHoldingRegisters = 3;

struct ReadAhead
{
    std::thread line;
    quint8 station = 0;
    quint16 first = 0;
    quint16 count = 0;
    std::array<quint16, MaxReadCount> data {};
    qint32 code = 0;
    // Ended and noted, neither taken nor dropped yet.
    bool answered = false;

    ReadAhead() = default;
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;
    // A tool closed while the read is on its way ends once the library gives up on it.
    ~ReadAhead()
    {
        if (line.joinable())
            line.join();
    }
};

ReadAhead &readAhead()
{
    static ReadAhead state;
    return state;
}

void finish(ReadAhead &ahead)
{
    if (!ahead.line.joinable())
        return;
    ahead.line.join();
    NoteLinkTry(ahead.code, FunctionReadHoldingRegisters, ahead.count);
    ahead.answered = true;
}
} // namespace

void SendReadAhead(quint8 station, quint16 first, quint16 count)
{
    const invoke_modb_fn invoke = LinkLibrary().invoke_modb;
    ReadAhead &ahead = readAhead();
    ahead.station = station;
    ahead.first = first;
    ahead.count = std::min<quint16>(count, MaxReadCount);
    ahead.answered = false;
    ahead.line = std::thread([&ahead, invoke] {
        ahead.code = invoke(ahead.station, FunctionReadHoldingRegisters, ahead.first, ahead.count,
                            ahead.data.data());
    });
}

std::optional<qint32> TakeReadAhead(quint8 station, quint16 first, quint16 count, quint16 *data)
{
    ReadAhead &ahead = readAhead();
    finish(ahead);
    if (!ahead.answered || ahead.station != station || ahead.first != first || ahead.count != count)
        return std::nullopt;
    ahead.answered = false;
    if (ahead.code == 0)
        std::copy_n(ahead.data.begin(), count, data);
    return ahead.code;
}

void DropReadAhead()
{
    ReadAhead &ahead = readAhead();
    finish(ahead);
    ahead.answered = false;
}
