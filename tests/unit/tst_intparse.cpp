// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/exception.h"
#include "common/intparse.h"

#include <QTest>

class TestIntParse : public QObject
{
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void wholeFieldRaisesConversionError();
};

void TestIntParse::parses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint32>("value");

    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("max+1") << "2147483648" << false << 0;
    // The lowest qint32 is written as -2147483647 - 1 because the literal 2147483648 is not an
    // int, so negating it would not give a qint32 constant directly.
    QTest::newRow("min") << "-2147483648" << true << qint32(-2147483647 - 1);
    QTest::newRow("min-1") << "-2147483649" << false << 0;
    QTest::newRow("plus") << "+5" << true << 5;
    QTest::newRow("leading blanks") << "   12" << true << 12;
    QTest::newRow("trailing blank") << "12 " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "  " << false << 0;
    QTest::newRow("leading tab") << "\t12" << false << 0;
    // Hexadecimal text is read as a 32-bit pattern, so $FFFFFFFF gives -1 and 0x80000000 gives the
    // lowest qint32. Leading zeros do not count toward the limit, but a value past 32 bits, as in
    // 0x100000000, is refused.
    QTest::newRow("dollar FFFFFFFF") << "$FFFFFFFF" << true << -1;
    QTest::newRow("dollar 64") << "$64" << true << 100;
    QTest::newRow("dollar only") << "$" << false << 0;
    QTest::newRow("x only") << "x" << false << 0;
    QTest::newRow("0x only") << "0x" << false << 0;
    QTest::newRow("x1f") << "x1f" << true << 31;
    QTest::newRow("X1F") << "X1F" << true << 31;
    QTest::newRow("0X1f") << "0X1f" << true << 31;
    QTest::newRow("0x80000000") << "0x80000000" << true << qint32(-2147483647 - 1);
    QTest::newRow("0x100000000") << "0x100000000" << false << 0;
    QTest::newRow("leading zeros hex") << "0x000000000FF" << true << 255;
    // A sign is not allowed before a hexadecimal prefix.
    QTest::newRow("signed hex") << "-$10" << false << 0;
    QTest::newRow("hex digit in decimal") << "1A" << false << 0;
    QTest::newRow("0 alone") << "0" << true << 0;
    QTest::newRow("zero padded") << "0010" << true << 10;
    QTest::newRow("cyrillic") << "1з" << false << 0;
}

void TestIntParse::parses()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint32, value);
    // IntParse returns an optional that holds no value for refused text, so "value" is compared
    // only on rows marked valid.
    const auto parsed = IntParse(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

void TestIntParse::wholeFieldRaisesConversionError()
{
    // StrToInt follows the same grammar, including leading blanks. On refusal it throws
    // EConvertError, whose message quotes the whole text it was given.
    QCOMPARE(StrToInt(QStringLiteral(" -7")), -7);
    try {
        StrToInt(QStringLiteral("12a"));
        QFAIL("no error raised");
    } catch (const EConvertError &error) {
        QCOMPARE(error.message(), QStringLiteral("'12a' is not a valid integer value"));
    }
    try {
        // A null QString is quoted as empty, the same as an empty string.
        StrToInt(QString());
        QFAIL("no error raised");
    } catch (const EConvertError &error) {
        QCOMPARE(error.message(), QStringLiteral("'' is not a valid integer value"));
    }
}

QTEST_APPLESS_MAIN(TestIntParse)
#include "tst_intparse.moc"
