// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/latereply.h"

#include "link/commerror.h"
#include "link/registers.h"
#include "platform/clock.h"

#include <map>

namespace {
// When the last failed read of each length returned, on the steady clock.
std::map<quint16, qint64> &lastFailedRead()
{
    static std::map<quint16, qint64> at;
    return at;
}
} // namespace

void NoteLinkTry(qint32 code, quint8 function, quint16 count)
{
    // An exception reply answers the request it came for: nothing of it is still on the way.
    const bool exceptionReply = code >= 1 && code <= qint32(ModbusExceptionTexts.size());
    if (code == 0 || exceptionReply)
        return;
    const qint64 now = platform::SteadyMs();
    // A module that queues requests answers them in turn, each later than the one before: while
    // tries keep failing, the replies of every length still on the way may come later yet.
    for (auto &[length, at] : lastFailedRead())
        if (now - at < LateReplyWindowMs)
            at = now;
    if (function == FunctionReadHoldingRegisters)
        lastFailedRead()[count] = now;
}

bool LateRepliesPossible(quint16 count)
{
    const auto found = lastFailedRead().find(count);
    return found != lastFailedRead().end()
        && platform::SteadyMs() - found->second < LateReplyWindowMs;
}
