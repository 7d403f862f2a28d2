// SPDX-License-Identifier: GPL-3.0-or-later
// What the trend and the recorder cost the poll cycle. The main window polls vk280-sim over a
// pty; two loops take turns: the cycle alone, and the cycle followed by the poll sample going
// to a closed trend window and a recorder that is off, as the frame fans it out. Then the
// parts on their own: a sample into the closed window and the idle recorder, a line of a
// running recorder, and the open window's redraw with an hour of polls in its ring.
#include "benchstart.h"
#include "turns.h"

#include "trend/csvrecorder.h"
#include "trend/trendwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QGraphicsView>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int warmUpCycles = 50;
constexpr int batch = 10;
constexpr int sinkCalls = 200'000;
constexpr int recorderLines = 20'000;
constexpr int redraws = 10;
// A poll every 4 ms for an hour: the ring full.
constexpr qint64 fullRingPeriodMs = 4;

BenchClock::duration secondsOf(double seconds)
{
    return std::chrono::duration_cast<BenchClock::duration>(std::chrono::duration<double>(seconds));
}

double secondsSince(BenchClock::time_point start)
{
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

} // namespace

int main(int argc, char *argv[])
{
    PreferOffscreen();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const auto [rounds, seconds]
        = readRunLength(parser, app, "What the trend and the recorder cost the poll cycle",
                        "rounds of the poll cycle run", "seconds per round, both loops together");

    PollRig rig;
    if (const auto failure = rig.start("sim"))
        return BenchFailure(*failure);
    PollWindow &window = rig.window();

    TTrendWindow trend;
    TCsvRecorder recorder;
    const auto sink = [&trend, &recorder](const PollSample &sample) {
        trend.AddSample(sample);
        recorder.AddSample(sample);
    };

    std::array<Contender, 2> loops { {
        { [&window] { return window.cycle(); }, {} },
        { [&window, &sink] {
             const bool good = window.cycle();
             sink(PollSampleOfModuleImage(QDateTime::currentDateTime(), true));
             return good;
         },
          {} },
    } };
    for (Contender &loop : loops) {
        for (int i = 0; i < warmUpCycles; ++i) {
            if (!loop.cycle())
                return BenchFailure("a warm-up cycle failed");
        }
    }
    std::printf("Poll cycle against vk280-sim on a pty, alone and feeding a closed trend window "
                "and an idle recorder\n");
    std::array<Tally, 2> totals;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        for (Contender &loop : loops)
            loop.tally = {};
        if (!takeTurns(loops, batch, secondsOf(seconds)))
            return BenchFailure("a cycle failed during the run");
        ratios.push_back(loops[1].tally.secondsEach() / loops[0].tally.secondsEach());
        std::printf("  round %2d: alone %6.0f, with the sink %6.0f cycles/s; ratio %.3f\n",
                    round + 1, loops[0].tally.perSecond(), loops[1].tally.perSecond(),
                    ratios.back());
        for (size_t i = 0; i < loops.size(); ++i)
            totals[i] += loops[i].tally;
    }
    std::printf("  alone          %8.3f ms per cycle (%ld cycles)\n",
                totals[0].secondsEach() * 1000, totals[0].cycles);
    std::printf("  with the sink  %8.3f ms per cycle (%ld cycles)\n",
                totals[1].secondsEach() * 1000, totals[1].cycles);
    std::printf("  with / alone %.3f (rounds from %.3f to %.3f)\n",
                totals[1].secondsEach() / totals[0].secondsEach(),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));

    // The sink alone, its samples a poll period apart as the ring sees them; the samples are made
    // before the clock starts, as the poll panel makes them.
    std::vector<PollSample> samples(sinkCalls,
                                    PollSampleOfModuleImage(QDateTime::currentDateTime(), true));
    for (size_t i = 1; i < samples.size(); ++i)
        samples[i].time = samples[i - 1].time.addMSecs(fullRingPeriodMs);
    TTrendWindow closed;
    auto start = BenchClock::now();
    for (const PollSample &each : samples) {
        closed.AddSample(each);
        recorder.AddSample(each);
    }
    const double sinkSeconds = secondsSince(start);
    std::printf(
        "\nSample into the closed window and the idle recorder: %.2f us each (%d samples)\n",
        sinkSeconds / sinkCalls * 1e6, sinkCalls);
    PollSample sample = samples.back();

    if (!recorder.Start(rig.filePath("poll.csv")))
        return BenchFailure("the recorder cannot start: " + recorder.errorString());
    start = BenchClock::now();
    for (int i = 0; i < recorderLines; ++i) {
        sample.time = sample.time.addMSecs(fullRingPeriodMs);
        recorder.AddSample(sample);
    }
    const double lineSeconds = secondsSince(start);
    recorder.Stop();
    std::printf("A line of the running recorder: %.1f us each (%d lines)\n",
                lineSeconds / recorderLines * 1e6, recorderLines);

    // The open window with the ring full: an hour of polls, the current wandering.
    TTrendWindow open;
    open.resize(900, 520);
    for (qint64 i = 0; i < qint64(TrendRing::DefaultCapacity); ++i) {
        sample.time = sample.time.addMSecs(fullRingPeriodMs);
        sample.currentValue = quint16(12000 + 6000 * std::sin(double(i) / 20000) + i % 17);
        sample.linkGood = i % 100000 > 200;
        open.AddSample(sample);
    }
    open.show();
    QCoreApplication::processEvents();
    auto *span = open.findChild<QComboBox *>("cbSpan");
    auto *view = open.findChild<QGraphicsView *>("chartView");
    std::printf("Redraw of the open window, %zu polls in the ring, 900x520 (data and paint):\n",
                open.ring().size());
    for (int minutes : { 1, 5, 15, 60 }) {
        span->setCurrentIndex(span->findData(minutes));
        start = BenchClock::now();
        for (int i = 0; i < redraws; ++i) {
            open.RefreshChart();
            view->viewport()->repaint();
        }
        std::printf("  %2d min: %6.1f ms per redraw\n", minutes,
                    secondsSince(start) / redraws * 1000);
    }
    return 0;
}
