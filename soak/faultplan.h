// SPDX-License-Identifier: GPL-3.0-or-later
// The faults of a soak run, drawn from a seeded generator: the same seed gives the same faults
// in the same order (the window's timing around them still varies from run to run).
#pragma once

#include "soakshared.h"

#include <QStringList>

#include <cstdint>
#include <random>
#include <vector>

struct Episode
{
    soak::FaultKind kind = soak::FaultKind::None;
    // Control commands that start the fault; a restart has none.
    QStringList commands;
    // How long the fault stays before it is cleared; for a restart, how long the port is away.
    int holdMs = 0;
};

class FaultPlan
{
public:
    explicit FaultPlan(std::uint64_t seed);

    // Every kind once, held briefly, in a random order: the code paths of every fault have run
    // before memory is measured.
    std::vector<Episode> warmUp();
    Episode next();
    // The quiet time before the next fault.
    int calmMs();

private:
    Episode make(soak::FaultKind kind, int longestHoldMs);
    int between(int low, int high);

    std::mt19937_64 m_random;
};
