// SPDX-License-Identifier: GPL-3.0-or-later
#include "faultplan.h"

#include <algorithm>
#include <array>

using soak::FaultKind;

namespace {

// Longer than a failing poll cycle and its two probes (2.5 s), so the lost-link probes run too.
constexpr int LongestHoldMs = 6000;
constexpr int WarmUpHoldMs = 600;

// How often each kind comes, relative to the others.
struct Weight
{
    FaultKind kind;
    int weight;
};
constexpr std::array<Weight, 8> Weights { {
    { FaultKind::Silence, 3 },
    { FaultKind::Crc, 3 },
    { FaultKind::Exception, 3 },
    { FaultKind::Garbage, 2 },
    { FaultKind::Delay, 2 },
    { FaultKind::Late, 3 },
    { FaultKind::Restart, 2 },
    { FaultKind::Input, 2 },
} };

} // namespace

FaultPlan::FaultPlan(std::uint64_t seed)
    : m_random(seed)
{ }

int FaultPlan::between(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

std::vector<Episode> FaultPlan::warmUp()
{
    std::vector<Episode> episodes;
    for (const Weight &entry : Weights)
        episodes.push_back(make(entry.kind, WarmUpHoldMs));
    std::shuffle(episodes.begin(), episodes.end(), m_random);
    return episodes;
}

Episode FaultPlan::next()
{
    int total = 0;
    for (const Weight &entry : Weights)
        total += entry.weight;
    int pick = between(0, total - 1);
    for (const Weight &entry : Weights) {
        if (pick < entry.weight)
            return make(entry.kind, LongestHoldMs);
        pick -= entry.weight;
    }
    return make(FaultKind::Input, LongestHoldMs);
}

int FaultPlan::calmMs()
{
    return between(200, 3000);
}

Episode FaultPlan::make(FaultKind kind, int longestHoldMs)
{
    Episode episode;
    episode.kind = kind;
    episode.holdMs = between(std::min(200, longestHoldMs), longestHoldMs);
    switch (kind) {
    case FaultKind::Silence:
        episode.commands = { QStringLiteral("silence on") };
        break;
    case FaultKind::Crc:
        episode.commands = { QStringLiteral("crc %1").arg(between(1, 8)) };
        break;
    case FaultKind::Exception: {
        // Mostly the codes a module sends; now and then one outside 1..8, which the link
        // library takes for a malformed reply.
        const int code = between(0, 4) == 0 ? between(9, 255) : between(1, 8);
        episode.commands = { QStringLiteral("exception %1 %2").arg(code).arg(between(1, 8)) };
        break;
    }
    case FaultKind::Garbage:
        episode.commands = { QStringLiteral("garbage %1").arg(between(1, 8)) };
        break;
    case FaultKind::Delay:
        episode.commands = { QStringLiteral("delay %1").arg(between(50, 1500)) };
        break;
    case FaultKind::Late:
        episode.commands
            = { QStringLiteral("late %1 %2").arg(between(300, 2600)).arg(between(1, 4)) };
        break;
    case FaultKind::Restart:
        episode.holdMs = between(0, std::min(5000, longestHoldMs));
        break;
    case FaultKind::Input:
        // 0.0 .. 22.0 mA in steps of 0.1: under and over the range as well as inside it.
        episode.commands = { QStringLiteral("input %1").arg(between(0, 220) / 10.0, 0, 'f', 1) };
        episode.holdMs = 0;
        break;
    case FaultKind::None:
        break;
    }
    return episode;
}
