// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of a soak run and its verdict.
#pragma once

#include "faultdriver.h"
#include "soakshared.h"
#include "windowwatch.h"

#include <QStringList>

#include <cstdint>

struct SoakFigures
{
    int seconds = 0;
    std::uint64_t seed = 0;
    int periodMs = 0;
    std::int64_t boundMs = 0;
    std::int64_t completedBoundMs = 0;
    std::int64_t failedSlowBoundMs = 0;
    std::int64_t slackMs = 0;
    std::uint64_t memoryGrowthLimit = 0;
    std::int64_t elapsedMs = 0;
    const HandlerTimes *times = nullptr;
    const soak::SoakShared *shared = nullptr;
    const DriverResult *driver = nullptr;
    // The texts of message boxes the window tried to show.
    QStringList boxes;
    std::uint64_t wrongReadings = 0;
    QStringList wrongReadingTexts;
};

// Why the run failed; empty when it passed. A hang or a crash ends the process before this.
QStringList SoakFailures(const SoakFigures &figures);

void PrintSoakReport(const SoakFigures &figures, const QStringList &failures);
