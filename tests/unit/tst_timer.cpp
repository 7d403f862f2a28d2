// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/timer.h"
#include "platform/clock.h"

#include <QSignalSpy>
#include <QTest>

// The countdown is read from the wrapped QTimer after a short real wait: a kept countdown has
// run down by then, a restarted one is full again.
class TestTimer : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { platform::SetSteadyClockHook({}); }
    void zeroIntervalNeverFires();
    void sameIntervalKeepsCountdown();
    void changedIntervalRestartsCountdown();
    void enablingTwiceKeepsCountdown();
    void lateTickIsNotMadeUp_data();
    void lateTickIsNotMadeUp();
};

namespace {
int remaining(const Timer &timer)
{
    return timer.findChild<QTimer *>()->remainingTime();
}

Timer *runningTimer(Timer &timer, int interval)
{
    timer.setInterval(interval);
    timer.setEnabled(true);
    QTest::qSleep(100);
    return &timer;
}
} // namespace

void TestTimer::zeroIntervalNeverFires()
{
    Timer timer;
    timer.setInterval(0);
    timer.setEnabled(true);
    QVERIFY(timer.enabled());
    QVERIFY(!timer.isActive());
    QSignalSpy ticks(&timer, &Timer::timeout);
    QCoreApplication::processEvents();
    QCOMPARE(ticks.size(), 0);
    timer.setInterval(50);
    QVERIFY(timer.isActive());
}

void TestTimer::sameIntervalKeepsCountdown()
{
    Timer timer;
    runningTimer(timer, 1000)->setInterval(1000);
    QVERIFY2(remaining(timer) < 950, qPrintable(QString::number(remaining(timer))));
}

void TestTimer::changedIntervalRestartsCountdown()
{
    Timer timer;
    runningTimer(timer, 1000)->setInterval(3000);
    QVERIFY2(remaining(timer) > 2950, qPrintable(QString::number(remaining(timer))));
    timer.setEnabled(false);
    timer.setInterval(1000);
    QVERIFY(!timer.isActive());
}

void TestTimer::enablingTwiceKeepsCountdown()
{
    Timer timer;
    runningTimer(timer, 1000)->setEnabled(true);
    QVERIFY2(remaining(timer) < 950, qPrintable(QString::number(remaining(timer))));
}

void TestTimer::lateTickIsNotMadeUp_data()
{
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<bool>("ticks");

    QTest::newRow("on time") << 0 << true;
    QTest::newRow("half a period late") << 500 << true;
    QTest::newRow("fell due during a block") << 501 << false;
    QTest::newRow("several periods missed") << 4500 << false;
}

void TestTimer::lateTickIsNotMadeUp()
{
    // The wrapped QTimer's tick is handed over at a moment the test sets on the steady clock.
    QFETCH(int, lateMs);
    QFETCH(bool, ticks);
    qint64 now = 100000;
    platform::SetSteadyClockHook([&now] { return now; });
    Timer timer;
    timer.setInterval(1000);
    timer.setEnabled(true);
    QSignalSpy spy(&timer, &Timer::timeout);
    QTimer *inner = timer.findChild<QTimer *>();
    const auto deliverAt = [&](qint64 at) {
        now = at;
        QTimerEvent tick(inner->timerId());
        QCoreApplication::sendEvent(inner, &tick);
    };

    deliverAt(101000 + lateMs);
    QCOMPARE(spy.size(), ticks ? 1 : 0);
    // After a dropped tick the next comes a full period later; an on-time one keeps the beat.
    deliverAt(ticks ? 102000 : 102000 + lateMs);
    QCOMPARE(spy.size(), ticks ? 2 : 1);
}

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
