// SPDX-License-Identifier: GPL-3.0-or-later
// The run the poll benchmarks share. Three loops take turns: the tool's own poll cycle (link
// library, tries, indicator, display), the same reads through the tool's link layer without the
// panels, and bare libmodbus doing them on a connection of its own to the same module. Each
// figure is the tool's time per cycle over bare libmodbus's, held to a target.
#pragma once

#include "pollcycle.h"
#include "pollwindow.h"
#include "simprocess.h"
#include "turns.h"

#include <QString>

#include <array>
#include <optional>
#include <span>

// The loops, in the order of the contenders.
enum PollLoop { Tool, LinkOnly, Raw };
using PollLoops = std::array<Contender, 3>;
using PollTallies = std::array<Tally, 3>;

struct Target
{
    const char *what;
    double limit;
    double ratio = 0;

    bool met() const { return ratio <= limit; }
};

// The tool's cycle in `window`, its link layer alone and `raw`.
PollLoops pollLoops(PollWindow &window, RawPollCycle &raw);

BenchClock::duration secondsOf(double seconds);

// `cycles` cycles of each loop, `between` before each; false as soon as one fails.
bool warmUp(std::span<Contender> loops, int cycles, const Cycle &between = {});

// Runs the loops round after round and prints each round and the totals. Batch by batch the
// loops met the same machine: the ratio tool / raw of the totals is the figure, the rounds show
// how much the machine wavered. Nothing when a cycle failed.
std::optional<PollTallies> measure(std::span<Contender> loops, int rounds, int batch,
                                   BenchClock::duration length, const Cycle &between = {});

double toolOverRaw(const PollTallies &totals);

// The window must show what the module holds, or the figures mean nothing: what differs, or
// nothing.
std::optional<QString> displayMismatch(const PollWindow &window, const SimProcess &sim);

// "Poll cycle, tool / raw libmodbus" and each target with its ratio, PASS or MISS.
void printTargets(std::span<const Target> targets);
