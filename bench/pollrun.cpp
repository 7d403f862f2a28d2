// SPDX-License-Identifier: GPL-3.0-or-later
#include "pollrun.h"

#include "link/commerror.h"
#include "link/moduleio.h"
#include "link/registeraccess.h"
#include "link/registers.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Indexed by PollLoop, so the order must match Tool, LinkOnly, Raw.
constexpr std::array<const char *, 3> loopNames { "tool", "link layer only", "raw libmodbus" };

// The poll's reads through the tool's link layer (tries, indicator), without the panels: what
// the tool's cycle costs beside the display.
bool linkLayerCycle()
{
    // Only ECommError counts as a failed cycle; any other exception leaves the loop.
    try {
        ReadModuleStatus();
        ReadRegister(RegModemState);
        ReadRegister(RegSlaveStatus);
        return true;
    } catch (const ECommError &) {
        return false;
    }
}

void printTallies(std::span<const Tally> tallies)
{
    // The loop's index picks its name, so `tallies` may hold at most the three loops.
    for (size_t loop = 0; loop < tallies.size(); ++loop)
        std::printf("  %-16s %9.1f cycles/s  %8.3f ms per cycle  (%ld cycles)\n", loopNames[loop],
                    tallies[loop].perSecond(), tallies[loop].secondsEach() * 1000,
                    tallies[loop].cycles);
}

} // namespace

PollLoops pollLoops(PollWindow &window, RawPollCycle &raw)
{
    // The lambdas hold `window` and `raw` by reference: both must outlive the loops returned.
    return { {
        { [&window] { return window.cycle(); }, {} },
        { linkLayerCycle, {} },
        { [&raw] { return raw(); }, {} },
    } };
}

BenchClock::duration secondsOf(double seconds)
{
    // A fractional count of seconds is cut down to the clock's own tick, e.g. 0.5 becomes 500 ms
    // of ticks.
    return std::chrono::duration_cast<BenchClock::duration>(std::chrono::duration<double>(seconds));
}

bool warmUp(std::span<Contender> loops, int cycles, const Cycle &between)
{
    for (Contender &contender : loops) {
        for (int i = 0; i < cycles; ++i) {
            // `between`, when set, runs before every cycle. All of one loop's warm-up cycles run
            // before the next loop starts.
            if ((between && !between()) || !contender.cycle())
                return false;
        }
    }
    return true;
}

std::optional<PollTallies> measure(std::span<Contender> loops, int rounds, int batch,
                                   BenchClock::duration length, const Cycle &between)
{
    PollTallies totals;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        for (Contender &contender : loops)
            contender.tally = {};
        if (!takeTurns(loops, batch, length, between))
            return std::nullopt;
        // The ratio is of times per cycle: e.g. a tool at 2.0 ms and raw at 1.6 ms give 1.25.
        ratios.push_back(loops[Tool].tally.secondsEach() / loops[Raw].tally.secondsEach());
        std::printf("  round %2d: tool %6.0f, link layer only %6.0f, raw libmodbus %6.0f "
                    "cycles/s; tool / raw %.3f\n",
                    round + 1, loops[Tool].tally.perSecond(), loops[LinkOnly].tally.perSecond(),
                    loops[Raw].tally.perSecond(), ratios.back());
        for (size_t loop = 0; loop < loops.size(); ++loop)
            totals[loop] += loops[loop].tally;
    }
    printTallies(totals);
    // The lowest and highest round ratios show how far single rounds strayed from the ratio of the
    // totals.
    std::printf("  tool / raw %.3f (rounds from %.3f to %.3f); link layer only / raw %.3f\n",
                toolOverRaw(totals), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()),
                totals[LinkOnly].secondsEach() / totals[Raw].secondsEach());
    return totals;
}

double toolOverRaw(const PollTallies &totals)
{
    return totals[Tool].secondsEach() / totals[Raw].secondsEach();
}

std::optional<QString> displayMismatch(const PollWindow &window, const SimProcess &sim)
{
    // The module's value for 1026 is asked of the sim as text and compared with the window's text
    // exactly, so both must be formatted alike.
    const QString current = sim.control("get 1026");
    if (window.shownCurrent() == current)
        return std::nullopt;
    return QString("the window shows %1, the module holds %2").arg(window.shownCurrent(), current);
}

void printTargets(std::span<const Target> targets)
{
    std::printf("\nPoll cycle, tool / raw libmodbus:\n");
    for (const Target &target : targets)
        std::printf("  %-40s %6.3f  target <= %.2f  %s\n", target.what, target.ratio, target.limit,
                    target.met() ? "PASS" : "MISS");
}
