// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/calibmath.h"

#include <QTest>

#include <cmath>

// The calibration's straight lines: the input pair takes the two input readings to 1000 and
// 20000 µA, the output pair takes 1000 and 20000 µA to the two output readings.
class TestCalibMath : public QObject
{
    Q_OBJECT
private slots:
    // Each row checks that both computed lines pass through their two points to within 1e-9; the
    // output rows include a falling line from 65535 to 0 and a flat one whose gain is 0.
    void linesThroughTheReadings_data();
    void linesThroughTheReadings();
    void neutralReadingsGiveTheKnownNumbers();
    void equalInputReadingsGiveNoFiniteGain();
};

void TestCalibMath::linesThroughTheReadings_data()
{
    QTest::addColumn<int>("r1");
    QTest::addColumn<int>("r20");
    QTest::addColumn<int>("o1");
    QTest::addColumn<int>("o20");
    QTest::newRow("nominal") << 2633 << 52464 << 2633 << 52464;
    QTest::newRow("input limits") << 2370 << 57710 << 1000 << 20000;
    QTest::newRow("other limits") << 2896 << 47218 << 65535 << 0;
    QTest::newRow("flat output") << 2633 << 52464 << 7000 << 7000;
}

void TestCalibMath::linesThroughTheReadings()
{
    QFETCH(int, r1);
    QFETCH(int, r20);
    QFETCH(int, o1);
    QFETCH(int, o20);
    const CalibNumbers n
        = ComputeCalibNumbers({ quint16(r1), quint16(r20), quint16(o1), quint16(o20) });
    QVERIFY(std::fabs(r1 * n.inputGain + n.inputOffset - 1000.0) < 1e-9);
    QVERIFY(std::fabs(r20 * n.inputGain + n.inputOffset - 20000.0) < 1e-9);
    QVERIFY(std::fabs(1000.0 * n.outputGain + n.outputOffset - o1) < 1e-9);
    QVERIFY(std::fabs(20000.0 * n.outputGain + n.outputOffset - o20) < 1e-9);
}

// With r1 = 2633 and r20 = 52464 the input gain is 19000 / 49831, and the offset 1000 − 2633 ×
// 19000 / 49831 comes to about −3.93329; the same readings on the output side make the output gain
// the inverse, 49831 / 19000.
void TestCalibMath::neutralReadingsGiveTheKnownNumbers()
{
    const CalibNumbers n = ComputeCalibNumbers({ 2633, 52464, 2633, 52464 });
    QCOMPARE(n.inputGain, 19000.0 / 49831.0);
    QVERIFY(std::fabs(n.inputOffset - -3.93329) < 1e-5);
    QVERIFY(std::fabs(n.outputGain - 49831.0 / 19000.0) < 1e-15);
}

// No line can take one reading to two different currents, so the input gain comes out infinite or
// NaN.
void TestCalibMath::equalInputReadingsGiveNoFiniteGain()
{
    const CalibNumbers n = ComputeCalibNumbers({ 3000, 3000, 0, 0 });
    QVERIFY(!std::isfinite(n.inputGain));
}

QTEST_APPLESS_MAIN(TestCalibMath)
#include "tst_calibmath.moc"
