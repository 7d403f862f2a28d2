// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trendscale.h"

#include <QTest>

// The trend's axes: round time ticks, the autoscaled mA axis and the poll under the cursor.
class TestTrendScale : public QObject
{
    Q_OBJECT
private slots:
    void tickStep_data();
    void tickStep();
    void firstTick_data();
    void firstTick();
    void autoscale_data();
    void autoscale();
    void nearestPoll_data();
    void nearestPoll();
};

namespace {
// Milliseconds per second, minute and hour.
constexpr qint64 S = 1000;
constexpr qint64 M = 60 * S;
constexpr qint64 H = 60 * M;
} // namespace

void TestTrendScale::tickStep_data()
{
    QTest::addColumn<qint64>("span");
    QTest::addColumn<int>("maxTicks");
    QTest::addColumn<qint64>("step");
    QTest::newRow("5 s") << 5 * S << 8 << S;
    // With room for 8 ticks a minute takes 10 s steps, 6 ticks; 5 s would give 12.
    QTest::newRow("1 min") << M << 8 << 10 * S;
    QTest::newRow("1 min, room for 12") << M << 12 << 5 * S;
    QTest::newRow("5 min") << 5 * M << 8 << M;
    // 1 min steps would give 15 ticks, too many, so 2 min, giving 7.5.
    QTest::newRow("15 min") << 15 * M << 8 << 2 * M;
    QTest::newRow("60 min") << 60 * M << 8 << 10 * M;
    QTest::newRow("60 min, room for 2") << 60 * M << 2 << 30 * M;
    // Steps stop at an hour even though that gives 24 ticks against a limit of 8.
    QTest::newRow("a day: no step above an hour") << 24 * H << 8 << H;
}

void TestTrendScale::tickStep()
{
    QFETCH(qint64, span);
    QFETCH(int, maxTicks);
    QFETCH(qint64, step);
    QCOMPARE(TimeTickStep(span, maxTicks), step);
}

void TestTrendScale::firstTick_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("tick");
    const qint64 ten = 10 * H; // 10:00 UTC on the epoch's day
    QTest::newRow("10 s after 10:00:03.250") << ten + 3250 << 10 * S << qint64(0) << ten + 10 * S;
    QTest::newRow("on a tick already") << ten + 20 * S << 10 * S << qint64(0) << ten + 20 * S;
    // 10:07 UTC is 13:07 local; the next local 5-minute tick, 13:10, is 10:10 UTC.
    QTest::newRow("5 min, local 3 h ahead") << ten + 7 * M << 5 * M << 3 * H << ten + 10 * M;
    // 10:10 UTC is 15:40 local; the next local hour, 16:00, is 10:30 UTC.
    QTest::newRow("1 h, local 5:30 ahead: on the local hour")
        << ten + 10 * M << H << 5 * H + 30 * M << ten + 30 * M;
    // Before the epoch the tick still comes at or after from: -3500 goes to -3000.
    QTest::newRow("before the epoch") << qint64(-3500) << S << qint64(0) << qint64(-3000);
}

void TestTrendScale::firstTick()
{
    QFETCH(qint64, from);
    QFETCH(qint64, step);
    QFETCH(qint64, offset);
    QFETCH(qint64, tick);
    QCOMPARE(FirstTimeTick(from, step, offset), tick);
}

void TestTrendScale::autoscale_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("tick");
    // With up to 8 ticks, 4 to 20 mA gets 0 to 25 with a 5 mA tick.
    QTest::newRow("4..20 mA") << 4.0 << 20.0 << 0.0 << 25.0 << 5.0;
    // The low end stays at 0 rather than going negative.
    QTest::newRow("near zero: not below it") << 0.0 << 3.5 << 0.0 << 4.0 << 0.5;
    QTest::newRow("a narrow band") << 11.8 << 12.3 << 11.7 << 12.4 << 0.1;
    // Equal min and max still give a range: 3 µA either side with a 1 µA tick.
    QTest::newRow("flat: a few uA around it") << 12.0 << 12.0 << 11.997 << 12.003 << 0.001;
}

void TestTrendScale::autoscale()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, tick);
    const AxisRange range = AutoscaleRange(min, max, 8);
    QCOMPARE(range.low, low);
    QCOMPARE(range.high, high);
    QCOMPARE(range.tick, tick);
    // The low end reaches the minimum, and the high end stays strictly above the maximum.
    QVERIFY(range.low <= min && range.high > max);
}

void TestTrendScale::nearestPoll_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<int>("index"); // -1: none
    // Polls at 0 (good), 1000 (lost), 2000 (good), 5000 (good).
    QTest::newRow("nearer the first") << qint64(900) << qint64(0) << qint64(9000) << 0;
    QTest::newRow("a lost poll is passed over") << qint64(1100) << qint64(0) << qint64(9000) << 2;
    // Time 4000 is nearer the poll at 5000, but only polls in the span count, so 2000 is found.
    QTest::newRow("nearest is outside the span") << qint64(4000) << qint64(0) << qint64(3000) << 2;
    QTest::newRow("after the last") << qint64(8000) << qint64(0) << qint64(9000) << 3;
    // The nearest good poll inside the span is at 2000, as 1000 is lost.
    QTest::newRow("before the span") << qint64(-500) << qint64(100) << qint64(9000) << 2;
    // The span holds only the lost poll at 1000, so nothing is found.
    QTest::newRow("only a lost poll in the span")
        << qint64(1000) << qint64(500) << qint64(1500) << -1;
}

void TestTrendScale::nearestPoll()
{
    QFETCH(qint64, time);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(int, index);
    TrendRing ring;
    for (const auto &[at, good] : { std::pair { 0, true }, std::pair { 1000, false },
                                    std::pair { 2000, true }, std::pair { 5000, true } })
        ring.Add({ at, 4000, good, false });
    const std::optional<std::size_t> found = NearestPoll(ring, time, from, to);
    QCOMPARE(found ? int(*found) : -1, index);
}

QTEST_APPLESS_MAIN(TestTrendScale)
#include "tst_trendscale.moc"
