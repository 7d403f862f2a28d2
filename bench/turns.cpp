// SPDX-License-Identifier: GPL-3.0-or-later
#include "turns.h"

namespace {

// Times the whole batch as one span, so the clock is read twice per batch and not per cycle. A
// cycle that fails returns at once and leaves the tally as it was: the time and cycles of that
// partial batch are dropped.
bool timeBatch(const Cycle &cycle, int cycles, Tally &tally)
{
    const auto start = BenchClock::now();
    for (int i = 0; i < cycles; ++i) {
        if (!cycle())
            return false;
    }
    tally.time += BenchClock::now() - start;
    tally.cycles += cycles;
    return true;
}

// Cycle by cycle, so that the untimed step before each one stays out of the tally.
bool timeBatchBetween(const Cycle &cycle, const Cycle &between, int cycles, Tally &tally)
{
    for (int i = 0; i < cycles; ++i) {
        if (!between())
            return false;
        const auto start = BenchClock::now();
        if (!cycle())
            return false;
        // Only the cycle's own span is added. If a later cycle or `between` fails, the cycles
        // already counted in this batch stay in the tally.
        tally.time += BenchClock::now() - start;
        ++tally.cycles;
    }
    return true;
}

} // namespace

double Tally::perSecond() const
{
    // Plain double division: with no time recorded the result is infinity, or NaN when cycles is
    // zero as well.
    return cycles / std::chrono::duration<double>(time).count();
}

double Tally::secondsEach() const
{
    return std::chrono::duration<double>(time).count() / cycles;
}

Tally &Tally::operator+=(const Tally &other)
{
    cycles += other.cycles;
    time += other.time;
    return *this;
}

bool takeTurns(std::span<Contender> contenders, int batch, BenchClock::duration length,
               const Cycle &between)
{
    const auto end = BenchClock::now() + length;
    // The leader moves on every lap, so with three contenders the laps run 0,1,2 then 1,2,0 then
    // 2,0,1, and no loop always goes first. The deadline is checked only between laps, so a lap
    // begun just before `end` still runs every contender's batch.
    for (size_t leader = 0; BenchClock::now() < end; leader = (leader + 1) % contenders.size()) {
        for (size_t i = 0; i < contenders.size(); ++i) {
            Contender &next = contenders[(leader + i) % contenders.size()];
            const bool done = between ? timeBatchBetween(next.cycle, between, batch, next.tally)
                                      : timeBatch(next.cycle, batch, next.tally);
            if (!done)
                return false;
        }
    }
    return true;
}
