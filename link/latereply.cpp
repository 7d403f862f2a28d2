// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/latereply.h"

#include "link/commerror.h"
#include "platform/clock.h"

#include <optional>

namespace {
// When the last failed try returned, on the steady clock; nothing before the first.
std::optional<qint64> &lastFailedTry()
{
    static std::optional<qint64> at;
    return at;
}
} // namespace

void NoteLinkTry(qint32 code)
{
    // An exception reply answers the request it came for: nothing of it is still on the way.
    const bool exceptionReply = code >= 1 && code <= qint32(ModbusExceptionTexts.size());
    if (code != 0 && !exceptionReply)
        lastFailedTry() = platform::SteadyMs();
}

bool LateRepliesPossible()
{
    const std::optional<qint64> &at = lastFailedTry();
    return at && platform::SteadyMs() - *at < LateReplyWindowMs;
}
