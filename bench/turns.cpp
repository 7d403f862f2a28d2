#include "turns.h"

namespace {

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

} // namespace

double Tally::perSecond() const
{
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

bool takeTurns(std::span<Contender> contenders, int batch, BenchClock::duration length)
{
    const auto end = BenchClock::now() + length;
    for (size_t leader = 0; BenchClock::now() < end; leader = (leader + 1) % contenders.size()) {
        for (size_t i = 0; i < contenders.size(); ++i) {
            Contender &next = contenders[(leader + i) % contenders.size()];
            if (!timeBatch(next.cycle, batch, next.tally))
                return false;
        }
    }
    return true;
}
