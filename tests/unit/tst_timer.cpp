#include "common/timer.h"

#include <QSignalSpy>
#include <QTest>

// The countdown is observed through the wrapped QTimer: each restart gives it a new timer id.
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
int countdownId(const Timer &timer)
{
    return timer.findChild<QTimer *>()->timerId();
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
    timer.setEnabled(true);
    const int id = countdownId(timer);
    QVERIFY(id > 0);
    timer.setInterval(1000);
    QCOMPARE(countdownId(timer), id);
}

void TestTimer::changedIntervalRestartsCountdown()
{
    Timer timer;
    timer.setEnabled(true);
    const int id = countdownId(timer);
    timer.setInterval(3000);
    QVERIFY(countdownId(timer) != id);
    QVERIFY(timer.isActive());
    timer.setEnabled(false);
    timer.setInterval(1000);
    QVERIFY(!timer.isActive());
}

void TestTimer::enablingTwiceKeepsCountdown()
{
    Timer timer;
    timer.setEnabled(true);
    const int id = countdownId(timer);
    timer.setEnabled(true);
    QCOMPARE(countdownId(timer), id);
}

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
