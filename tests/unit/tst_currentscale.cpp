// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/currentscale.h"

#include <QTest>

class TestCurrentScale : public QObject
{
    Q_OBJECT
private slots:
    void scales_data();
    void scales();
};

void TestCurrentScale::scales_data()
{
    // Input in microamperes; the expected milliampere text divides by 1000 and keeps three
    // decimals after a comma, so 3999 reads "3,999 мА".
    QTest::addColumn<quint16>("microamperes");
    // The rows use 0 for 0..20 mA and 1 for 4..20 mA; the last rows show that any other value is
    // read as 4..20.
    QTest::addColumn<quint16>("inputMode");
    QTest::addColumn<QString>("milliamperes");
    // Empty for mode 0; otherwise two decimals after a comma and a percent sign.
    QTest::addColumn<QString>("percent");
    // True below 4 mA in the 4..20 mode and above 20 mA in either mode; exactly 20000 stays
    // inside.
    QTest::addColumn<bool>("outsideSpan");

    // 0..20 mA: no percent, only above 20 mA is outside.
    QTest::newRow("0..20, zero") << quint16(0) << quint16(0) << "0,000 мА"
                                 << "" << false;
    QTest::newRow("0..20, 3999") << quint16(3999) << quint16(0) << "3,999 мА"
                                 << "" << false;
    QTest::newRow("0..20, 4000") << quint16(4000) << quint16(0) << "4,000 мА"
                                 << "" << false;
    QTest::newRow("0..20, 12000") << quint16(12000) << quint16(0) << "12,000 мА"
                                  << "" << false;
    QTest::newRow("0..20, 20000") << quint16(20000) << quint16(0) << "20,000 мА"
                                  << "" << false;
    QTest::newRow("0..20, 20500") << quint16(20500) << quint16(0) << "20,500 мА"
                                  << "" << true;
    QTest::newRow("0..20, top") << quint16(65535) << quint16(0) << "65,535 мА"
                                << "" << true;

    // 4..20 mA: percent of the 16 mA span, rounded half away from zero; below the live zero
    // the sign shows.
    QTest::newRow("4..20, zero") << quint16(0) << quint16(1) << "0,000 мА"
                                 << "-25,00 %" << true;
    // (3999 − 4000) / 16000 × 100 = −0.00625, which rounds half away from zero to −0,01, so the
    // sign still shows instead of a zero.
    QTest::newRow("4..20, 3999") << quint16(3999) << quint16(1) << "3,999 мА"
                                 << "-0,01 %" << true;
    QTest::newRow("4..20, 4000") << quint16(4000) << quint16(1) << "4,000 мА"
                                 << "0,00 %" << false;
    QTest::newRow("4..20, 4001") << quint16(4001) << quint16(1) << "4,001 мА"
                                 << "0,01 %" << false;
    QTest::newRow("4..20, 12000") << quint16(12000) << quint16(1) << "12,000 мА"
                                  << "50,00 %" << false;
    QTest::newRow("4..20, 20000") << quint16(20000) << quint16(1) << "20,000 мА"
                                  << "100,00 %" << false;
    // (20500 − 4000) / 16000 × 100 = 103.125, which rounds half away from zero to 103,13.
    QTest::newRow("4..20, 20500") << quint16(20500) << quint16(1) << "20,500 мА"
                                  << "103,13 %" << true;
    // 65535 is the largest quint16: (65535 − 4000) / 16000 × 100 = 384.59375, giving 384,59; the
    // percent is not clamped.
    QTest::newRow("4..20, top") << quint16(65535) << quint16(1) << "65,535 мА"
                                << "384,59 %" << true;
    // A mode the module does not define reads as 4..20 mA, as the operating parameters show it.
    QTest::newRow("mode 2, 12000") << quint16(12000) << quint16(2) << "12,000 мА"
                                   << "50,00 %" << false;
    QTest::newRow("mode FFFF, 3999") << quint16(3999) << quint16(0xFFFF) << "3,999 мА"
                                     << "-0,01 %" << true;
}

void TestCurrentScale::scales()
{
    QFETCH(quint16, microamperes);
    QFETCH(quint16, inputMode);
    QFETCH(QString, milliamperes);
    QFETCH(QString, percent);
    QFETCH(bool, outsideSpan);

    // ScaleCurrent returns all three results together, and each one is compared on its own so that
    // a failure names the field that went wrong.
    const ScaledCurrent scaled = ScaleCurrent(microamperes, inputMode);
    QCOMPARE(scaled.milliamperes, milliamperes);
    QCOMPARE(scaled.percent, percent);
    QCOMPARE(scaled.outsideSpan, outsideSpan);
}

QTEST_APPLESS_MAIN(TestCurrentScale)
#include "tst_currentscale.moc"
