// SPDX-License-Identifier: GPL-3.0-or-later
// The coefficient words: 16.16 fixed point with the fraction scaled by 65535.
#include "sim/fixedpoint.h"

#include <QTest>

#include <cmath>

class TestFixedPoint : public QObject
{
    Q_OBJECT

private slots:
    void words_data();
    void words();
    void outsideRange_data();
    void outsideRange();
};

// The high word is the integer part, and the low word is the fraction times 65535, truncated. For
// example, 0.5 gives 32767.5, which becomes 0x7FFF. A negative value is the 32-bit two's
// complement of its positive encoding: 0.5 encodes as 0x0000:0x7FFF, so -0.5 becomes
// 0xFFFF:0x8001.
void TestFixedPoint::words_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");

    QTest::newRow("1.0") << 1.0 << 0x0001 << 0x0000;
    QTest::newRow("0.0") << 0.0 << 0x0000 << 0x0000;
    QTest::newRow("0.5") << 0.5 << 0x0000 << 0x7FFF;
    QTest::newRow("-0.5") << -0.5 << 0xFFFF << 0x8001;
    QTest::newRow("-100") << -100.0 << 0xFF9C << 0x0000;
    QTest::newRow("19000 / 49831") << 19000.0 / 49831.0 << 0x0000 << 0x619B;
    // About -3.93330: 3 with a fraction of 61163 (0xEEEB) gives 0x0003EEEB, whose negation is
    // 0xFFFC1115.
    QTest::newRow("1000 - 2633 * 19000 / 49831")
        << 1000.0 - 2633.0 * 19000.0 / 49831.0 << 0xFFFC << 0x1115;
}

void TestFixedPoint::words()
{
    QFETCH(double, value);
    QFETCH(int, high);
    QFETCH(int, low);
    const sim::FixedWords encoded = sim::encodeFixed(value);
    QCOMPARE(encoded.high, uint16_t(high));
    QCOMPARE(encoded.low, uint16_t(low));
    // Decoding loses at most the truncated part of one fraction step.
    const double decoded = sim::decodeFixed({ uint16_t(high), uint16_t(low) });
    // The check allows less than one fraction step, 1/65535.
    QVERIFY2(std::abs(decoded - value) < 1.0 / 65535,
             qPrintable(QStringLiteral("decoded %1").arg(decoded, 0, 'g', 10)));
}

void TestFixedPoint::outsideRange_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");

    // 65537 is 0x10001, and only its low 16 bits, 0x0001, stay in the high word. The negative
    // value is the negation of 0x00017FFF, which is 0xFFFE8001.
    QTest::newRow("65537.5 keeps the low integer bits") << 65537.5 << 0x0001 << 0x7FFF;
    QTest::newRow("-65537.5") << -65537.5 << 0xFFFE << 0x8001;
    // Values with no usable integer part, as well as NaN and both infinities, give two zero words.
    QTest::newRow("1e30") << 1e30 << 0x0000 << 0x0000;
    QTest::newRow("NaN") << std::nan("") << 0x0000 << 0x0000;
    QTest::newRow("infinity") << HUGE_VAL << 0x0000 << 0x0000;
    QTest::newRow("-infinity") << -HUGE_VAL << 0x0000 << 0x0000;
}

void TestFixedPoint::outsideRange()
{
    QFETCH(double, value);
    QFETCH(int, high);
    QFETCH(int, low);
    const sim::FixedWords encoded = sim::encodeFixed(value);
    QCOMPARE(encoded.high, uint16_t(high));
    QCOMPARE(encoded.low, uint16_t(low));
}

QTEST_GUILESS_MAIN(TestFixedPoint)
#include "tst_fixedpoint.moc"
