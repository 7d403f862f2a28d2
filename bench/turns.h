// SPDX-License-Identifier: GPL-3.0-or-later
// Loops timed in short batches that take turns, so whatever else the machine is doing falls
// on all of them alike.
#pragma once

#include <chrono>
#include <functional>
#include <span>

using BenchClock = std::chrono::steady_clock;

// One cycle of a loop; false when it failed.
using Cycle = std::function<bool()>;

// Cycles done and time spent by one loop.
struct Tally
{
    long cycles = 0;
    BenchClock::duration time {};

    double perSecond() const;
    double secondsEach() const;
    Tally &operator+=(const Tally &other);
};

// A loop and what it has done so far.
struct Contender
{
    Cycle cycle;
    Tally tally;
};

// Each contender runs `batch` cycles in turn until `length` has passed; the one that leads
// moves on by one every lap. Each tally gains its own loop's cycles and time. `between`, when
// given, runs before every cycle of every contender and is not timed: a change of the module's
// state that each cycle must meet anew. False as soon as a cycle or `between` fails.
bool takeTurns(std::span<Contender> contenders, int batch, BenchClock::duration length,
               const Cycle &between = {});
