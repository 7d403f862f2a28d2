#include "link/latereply.h"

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
    if (code != 0)
        lastFailedTry() = platform::SteadyMs();
}

bool LateRepliesPossible()
{
    const std::optional<qint64> &at = lastFailedTry();
    return at && platform::SteadyMs() - *at < LateReplyWindowMs;
}
