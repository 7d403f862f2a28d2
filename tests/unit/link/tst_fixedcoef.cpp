// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/fixedcoef.h"

#include <QTest>

#include <cmath>
#include <limits>

// The coefficient words of registers 8..15: a fraction scaled by 65535, negatives as the
// two's complement, and no pattern at all for what does not fit.
class TestFixedCoef : public QObject
{
    Q_OBJECT
private slots:
    void encodes_data();
    void encodes();
    void refusesWhatDoesNotFit_data();
    void refusesWhatDoesNotFit();
};

void TestFixedCoef::encodes_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::newRow("1.0") << 1.0 << 0x0001 << 0x0000;
    QTest::newRow("0.5") << 0.5 << 0x0000 << 0x7FFF;
    QTest::newRow("-0.5") << -0.5 << 0xFFFF << 0x8001;
    QTest::newRow("0.0") << 0.0 << 0x0000 << 0x0000;
    QTest::newRow("-0.0") << -0.0 << 0x0000 << 0x0000;
    QTest::newRow("input gain 19000/49831") << 19000.0 / 49831 << 0x0000 << 0x619B;
    QTest::newRow("input offset") << 1000.0 - 2633 * (19000.0 / 49831) << 0xFFFC << 0x1115;
    QTest::newRow("-1.0") << -1.0 << 0xFFFF << 0x0000;
    // Too small for one step of the fraction: 0 stays 0 also when negative.
    QTest::newRow("-1e-9") << -1e-9 << 0x0000 << 0x0000;
    QTest::newRow("just below 1") << 0.99999999 << 0x0000 << 0xFFFE;
    QTest::newRow("largest") << 32767.99999 << 0x7FFF << 0xFFFE;
    QTest::newRow("most negative") << -32767.99999 << 0x8000 << 0x0002;
}

void TestFixedCoef::encodes()
{
    QFETCH(double, value);
    QFETCH(int, high);
    QFETCH(int, low);
    const std::optional<FixedWords> words = EncodeFixed(value);
    QVERIFY(words);
    QCOMPARE(int(words->high), high);
    QCOMPARE(int(words->low), low);
    // What the module makes of it is within one step of the fraction.
    QVERIFY2(std::fabs(DecodeFixed(*words) - value) <= 1.0 / 65535,
             qPrintable(QString::number(DecodeFixed(*words), 'g', 12)));
}

void TestFixedCoef::refusesWhatDoesNotFit_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("32768") << 32768.0;
    QTest::newRow("-32768") << -32768.0;
    QTest::newRow("65536 + 1 (would wrap to 1)") << 65537.0;
    QTest::newRow("-40000") << -40000.0;
    QTest::newRow("1e300") << 1e300;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity();
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
}

void TestFixedCoef::refusesWhatDoesNotFit()
{
    QFETCH(double, value);
    QVERIFY(!EncodeFixed(value));
}

QTEST_APPLESS_MAIN(TestFixedCoef)
#include "tst_fixedcoef.moc"
