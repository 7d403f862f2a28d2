// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trendplot.h"
#include "trend/trendring.h"

#include <QTest>

#include <cmath>

// The trend's ring and what the chart draws from it for one span.
class TestTrendPlot : public QObject
{
    Q_OBJECT
private slots:
    void ringBound_data();
    void ringBound();
    void statisticsOfTheGoodPollsInTheSpan();
    void linkLossBreaksTheLine();
    void manyPollsStayWithinTheBuckets();
    void flappingLinkGivesAtMostOneSegmentPerBucket();
};

namespace {
constexpr qint64 Start = 1'700'000'000'000;

// A poll the module answered; current is in µA and shows as mA in the plot, 4000 as 4.0.
TrendPoint Good(qint64 time, quint16 current, bool flagged = false)
{
    return { time, current, true, flagged };
}

// A poll without an answer; its current of 0 must reach neither stats nor lines.
TrendPoint Lost(qint64 time)
{
    return { time, 0, false, false };
}

// Points drawn across all segments.
qsizetype PointCount(const TrendPlot &plot)
{
    qsizetype count = 0;
    for (const auto &segment : plot.segments)
        count += segment.size();
    return count;
}
} // namespace

void TestTrendPlot::ringBound_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("polls");
    QTest::addColumn<qint64>("periodMs");
    QTest::addColumn<int>("held");
    QTest::addColumn<qint64>("oldest");

    QTest::newRow("within capacity and hour") << 100 << 60 << qint64(1000) << 60 << Start;
    // Capacity 100 with 250 polls keeps polls 150 to 249.
    QTest::newRow("full: the oldest go") << 100 << 250 << qint64(10) << 100 << Start + 150 * 10;
    // One poll a minute for two hours: only the last hour (and its first minute) stays.
    QTest::newRow("older than an hour go")
        << 1000 << 120 << qint64(60'000) << 61 << Start + 59 * 60'000;
}

void TestTrendPlot::ringBound()
{
    QFETCH(int, capacity);
    QFETCH(int, polls);
    QFETCH(qint64, periodMs);
    QFETCH(int, held);
    QFETCH(qint64, oldest);

    TrendRing ring { std::size_t(capacity) };
    for (int i = 0; i < polls; ++i)
        ring.Add(Good(Start + i * periodMs, quint16(i)));
    // In the hourly row the newest poll is at minute 119, so minutes 59 to 119 are kept, 61 polls;
    // a poll exactly an hour old stays.
    QCOMPARE(ring.size(), std::size_t(held));
    QCOMPARE(ring[0].time, oldest);
    QCOMPARE(ring.newest().time, Start + (polls - 1) * periodMs);
    for (std::size_t i = 1; i < ring.size(); ++i)
        QCOMPARE(ring[i].time - ring[i - 1].time, periodMs);

    // The clock set back: the held polls no longer line up with the time axis.
    ring.Add(Good(Start - 1, 7));
    // A poll older than the newest empties the ring, leaving only itself.
    QCOMPARE(ring.size(), std::size_t(1));
    QCOMPARE(ring.newest().current, quint16(7));
}

void TestTrendPlot::statisticsOfTheGoodPollsInTheSpan()
{
    TrendRing ring;
    ring.Add(Good(Start, 1000)); // before the span
    const quint16 values[] = { 4000, 8000, 12000, 16000, 20000 };
    qint64 time = Start + 1000;
    for (quint16 value : values) {
        ring.Add(Good(time, value));
        ring.Add(Lost(time + 500)); // values of a lost link count for nothing
        time += 1000;
    }
    ring.Add(Good(time + 1000, 65535)); // after the span

    // The span Start+1000 to Start+6000 holds five good polls, 4 to 20 mA, and five lost ones that
    // are skipped.
    const TrendStats stats = PlotSpan(ring, Start + 1000, time, 200).stats;
    QCOMPARE(stats.count, qint64(5));
    QCOMPARE(stats.min, 4.0);
    QCOMPARE(stats.max, 20.0);
    QCOMPARE(stats.mean, 12.0);
    // Sample deviation: squares 64 + 16 + 0 + 16 + 64 over 4.
    QVERIFY(std::abs(stats.stdDev - std::sqrt(40.0)) < 1e-9);

    // Both ends are inclusive: a zero-length span at Start takes its one poll, with deviation 0.
    const TrendStats one = PlotSpan(ring, Start, Start, 200).stats;
    QCOMPARE(one.count, qint64(1));
    QCOMPARE(one.mean, 1.0);
    QCOMPARE(one.stdDev, 0.0);
    // A span before any poll counts nothing.
    QCOMPARE(PlotSpan(ring, Start - 10, Start - 1, 200).stats.count, qint64(0));
}

void TestTrendPlot::linkLossBreaksTheLine()
{
    TrendRing ring;
    for (int i = 0; i < 10; ++i)
        ring.Add(Good(Start + i * 1000, quint16(10000 + i), i == 3));
    // Twenty seconds without the module: three failed probes.
    for (int i = 10; i < 13; ++i)
        ring.Add(Lost(Start + i * 1000));
    for (int i = 30; i < 40; ++i)
        ring.Add(Good(Start + i * 1000, quint16(12000 + i)));

    const TrendPlot plot = PlotSpan(ring, Start, Start + 60'000, 600);
    // The lost run splits the line into two segments of ten polls.
    QCOMPARE(plot.segments.size(), 2);
    QCOMPARE(plot.segments[0].size(), 10);
    QCOMPARE(plot.segments[0].last(), QPointF(double(Start + 9000), 10.009));
    QCOMPARE(plot.segments[1].size(), 10);
    QCOMPARE(plot.segments[1].first(), QPointF(double(Start + 30'000), 12.030));
    // A run of lost polls is marked once, at its first poll, not three times.
    QCOMPARE(plot.losses, QList<qint64> { Start + 10'000 });
    // Poll 3 was flagged and is marked at 10003 µA, 10.003 mA.
    QCOMPARE(plot.flagged, QList<QPointF> { QPointF(double(Start + 3000), 10.003) });
}

void TestTrendPlot::manyPollsStayWithinTheBuckets()
{
    // An hour at one poll every 4 ms, one spike in the middle.
    TrendRing ring;
    // As many polls as the ring holds by default, so none are dropped.
    const int polls = int(TrendRing::DefaultCapacity);
    for (int i = 0; i < polls; ++i)
        ring.Add(Good(Start + qint64(i) * 4, i == polls / 2 ? 21000 : quint16(12000 + i % 7)));
    QCOMPARE(ring.size(), std::size_t(polls));

    const int buckets = 500;
    const TrendPlot plot = PlotSpan(ring, Start, Start + TrendRing::HoldMs, buckets);
    QCOMPARE(plot.segments.size(), 1);
    // Down-sampling keeps at most four points per bucket.
    QVERIFY2(PointCount(plot) <= 4 * buckets, qPrintable(QString::number(PointCount(plot))));
    // The single 21000 spike must survive the down-sampling.
    QVERIFY(plot.segments[0].contains(QPointF(double(Start + qint64(polls / 2) * 4), 21.0)));
    // Stats still use every poll, not only the drawn points.
    QCOMPARE(plot.stats.count, qint64(polls));
    QCOMPARE(plot.stats.max, 21.0);
    for (qsizetype i = 1; i < plot.segments[0].size(); ++i)
        QVERIFY(plot.segments[0][i - 1].x() < plot.segments[0][i].x());
}

void TestTrendPlot::flappingLinkGivesAtMostOneSegmentPerBucket()
{
    TrendRing ring;
    for (int i = 0; i < 10'000; ++i)
        ring.Add(i % 2 ? Lost(Start + i * 10) : Good(Start + i * 10, 4000));
    const int buckets = 100;
    const TrendPlot plot = PlotSpan(ring, Start, Start + 100'000, buckets);
    QVERIFY(!plot.segments.isEmpty());
    // With 100 buckets the breaks fold into at most one segment and one loss marker per bucket.
    QVERIFY(plot.segments.size() <= buckets);
    QVERIFY(plot.losses.size() <= buckets);
    QCOMPARE(plot.stats.count, qint64(5000));
}

QTEST_APPLESS_MAIN(TestTrendPlot)
#include "tst_trendplot.moc"
