#include "common/timer.h"

#include <QSignalSpy>
#include <QTest>

// The countdown is read from the wrapped QTimer after a short real wait: a kept countdown has
// run down by then, a restarted one is full again.
class TestTimer : public QObject
{
    Q_OBJECT
private slots:
    void zeroIntervalNeverFires();
    void sameIntervalKeepsCountdown();
    void changedIntervalRestartsCountdown();
    void enablingTwiceKeepsCountdown();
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

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
