// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/readahead.h"

#include "link/latereply.h"
#include "link/linklibrary.h"
#include "link/registeraccess.h"
#include "link/registers.h"

#include <array>
#include <optional>
#include <utility>

namespace {
// What was sent ahead, kept so that a claim can be compared against it exactly.
struct SentAhead
{
    quint8 station = 0;
    quint16 first = 0;
    quint16 count = 0;
};

// At most one read is outstanding at a time; nullopt means none.
std::optional<SentAhead> &sentAhead()
{
    static std::optional<SentAhead> sent;
    return sent;
}
} // namespace

void SendReadAhead(quint8 station, quint16 first, quint16 count)
{
    // Any earlier read is ended first. The new one is recorded only when the library actually sent
    // it.
    DropReadAhead();
    if (SendReadWithoutWaiting(station, first, count))
        sentAhead() = SentAhead { station, first, count };
}

bool ClaimReadAhead(quint8 station, quint16 first, quint16 count)
{
    const std::optional<SentAhead> &sent = sentAhead();
    // A read for different registers stays recorded for DropReadAhead to end.
    if (!sent || sent->station != station || sent->first != first || sent->count != count)
        return false;
    sentAhead().reset();
    return true;
}

void DropReadAhead()
{
    // Taken out first: the call below goes through LinkLibrary(), which drops again.
    const std::optional<SentAhead> sent = std::exchange(sentAhead(), std::nullopt);
    if (!sent)
        return;
    // The dropped reply lands in a scratch buffer that is then discarded.
    std::array<quint16, MaxReadCount> dropped {};
    const qint32 code = LinkLibrary().invoke_modb(sent->station, FunctionReadHoldingRegisters,
                                                  sent->first, sent->count, dropped.data());
    // A failed try here opens the late-reply window for reads of this length, just as in transact.
    NoteLinkTry(code, FunctionReadHoldingRegisters, sent->count);
}
