// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/servicecodes.h"

#include <QTest>

// The identification and passport words of the module, both ways.
class TestServiceCodes : public QObject
{
    Q_OBJECT
private slots:
    // TypeText maps a module type word to its name; 18 is the one known code here, and its
    // neighbour 17 and zero both give the text for an unknown type.
    void typeText();
    void versionText_data();
    void versionText();
    void numberCode_data();
    void numberCode();
    void dateWords_data();
    void dateWords();
    void everyDateSurvivesTheRoundTrip();
    void encodeKeepsTheLowSixteenBits_data();
    void encodeKeepsTheLowSixteenBits();
    void parseDateText_data();
    void parseDateText();
};

void TestServiceCodes::typeText()
{
    QCOMPARE(TypeText(18), QStringLiteral("VK (7)280"));
    QCOMPARE(TypeText(17), QStringLiteral("Неизвестен"));
    QCOMPARE(TypeText(0), QStringLiteral("Неизвестен"));
}

// The word prints as high byte, dot, low byte, each in decimal with at least two digits: 0x0A05
// gives 10 and 05, and 0xFF00 gives 255 and 00.
void TestServiceCodes::versionText_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("text");
    QTest::newRow("0x0102") << 0x0102 << "01.02";
    QTest::newRow("0x0203") << 0x0203 << "02.03";
    QTest::newRow("0x0A05") << 0x0A05 << "10.05";
    QTest::newRow("0xFF00") << 0xFF00 << "255.00";
    QTest::newRow("0x00FF") << 0x00FF << "00.255";
}

void TestServiceCodes::versionText()
{
    QFETCH(int, word);
    QFETCH(QString, text);
    QCOMPARE(VersionText(quint16(word)), text);
}

// The word holds a letter index in its top five bits and the module number in its low eleven, so
// word = index × 2048 + number; the letter is 64 plus the index, so 'A' is index 1, 0x0800 + 5 is
// A5, and 6161 = 3 × 2048 + 17 is C17.
void TestServiceCodes::numberCode_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("letter");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("encodesBack");
    QTest::newRow("A5") << 0x0800 + 5 << int('A') << 5 << true;
    QTest::newRow("C17") << 6161 << int('C') << 17 << true;
    // Index 0 gives letter code 64, which encodes back to the same zero word.
    QTest::newRow("no letter, 0") << 0 << 64 << 0 << true;
    QTest::newRow("Z2047") << 26 * 2048 + 2047 << int('Z') << 2047 << true;
    // Letter indexes above 26 name no letter on the screen but decode as they are.
    QTest::newRow("index 31") << 0xFFFF << 64 + 31 << 2047 << true;
}

// Decodes the word, then encodes the decoded letter and number again and expects the same word, so
// each row checks both directions.
void TestServiceCodes::numberCode()
{
    QFETCH(int, word);
    QFETCH(int, letter);
    QFETCH(int, number);
    const NumberCode code = DecodeNumberCode(quint16(word));
    QCOMPARE(int(code.numberLetter), letter);
    QCOMPARE(int(code.moduleNumber), number);
    QCOMPARE(int(EncodeNumberCode(quint8(letter), quint16(number))), word);
}

// The date word packs the year past 2000 in bits 10 to 15, the month in bits 6 to 9, a flag in bit
// 5 and the day in bits 0 to 4: 0x4125 splits into year 16, month 4, flag set and day 5.
void TestServiceCodes::dateWords_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("shown"); // empty: no date
    QTest::newRow("05.04.16") << 0x4125 << "05.04.16";
    QTest::newRow("06.12.26") << 0x6B26 << "06.12.26";
    // The same word with bit 5 cleared still decodes, so the flag is not needed to read a date.
    QTest::newRow("without bit 5") << 0x4105 << "05.04.16";
    // All ones gives month 15 and zero gives year 0, so both read as no date, as does any day that
    // its month or year does not have.
    QTest::newRow("all ones") << 0xFFFF << "";
    QTest::newRow("zero") << 0x0000 << "";
    QTest::newRow("year 0") << 0x0125 << "";
    QTest::newRow("31 April") << ((16 << 10) | (4 << 6) | 0x20 | 31) << "";
    QTest::newRow("30 April") << ((16 << 10) | (4 << 6) | 0x20 | 30) << "30.04.16";
    QTest::newRow("29 Feb, year 24") << ((24 << 10) | (2 << 6) | 0x20 | 29) << "29.02.24";
    QTest::newRow("29 Feb, year 25") << ((25 << 10) | (2 << 6) | 0x20 | 29) << "";
    // Year 4 is a leap year, so its 29 February is kept.
    QTest::newRow("29 Feb, year 4") << ((4 << 10) | (2 << 6) | 0x20 | 29) << "29.02.04";
    QTest::newRow("day 0") << ((16 << 10) | (4 << 6) | 0x20) << "";
    QTest::newRow("month 13") << ((16 << 10) | (13 << 6) | 0x20 | 1) << "";
    // Year 63 is the largest that six bits hold.
    QTest::newRow("year 63") << ((63 << 10) | (12 << 6) | 0x20 | 31) << "31.12.63";
}

void TestServiceCodes::dateWords()
{
    QFETCH(int, word);
    QFETCH(QString, shown);
    // Dates are compared through their dd.MM.yy text, so that "no date" and a real date fit in one
    // column.
    const std::optional<QDate> date = DecodeModuleDate(quint16(word));
    QCOMPARE(date ? ModuleDateText(*date) : QString(), shown);
}

// Walks every day of the years 2001 to 2063, the years 1 to 63 that fit the word, and checks that
// encoding sets bit 5 and that both the word and the text decode back to the same day.
void TestServiceCodes::everyDateSurvivesTheRoundTrip()
{
    for (QDate date(2001, 1, 1); date.year() <= 2063; date = date.addDays(1)) {
        const quint16 word = EncodeModuleDate(date);
        QVERIFY2(word & 0x20, qPrintable(date.toString(Qt::ISODate)));
        QCOMPARE(DecodeModuleDate(word), std::optional<QDate>(date));
        QCOMPARE(ParseModuleDate(ModuleDateText(date)), std::optional<QDate>(date));
    }
}

// Encoding keeps only the low six bits of the year past 2000: 2000 and 2064 both give year field
// 0, so 1 January is 1 << 6 = 0x40 plus flag 0x20 plus day 1, which is 0x61, and 2070 leaves 70 &
// 63 = 6 in the year field.
void TestServiceCodes::encodeKeepsTheLowSixteenBits_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("word");
    QTest::newRow("2000") << QDate(2000, 1, 1) << 0x0061;
    QTest::newRow("2064") << QDate(2064, 1, 1) << 0x0061;
    QTest::newRow("2070") << QDate(2070, 1, 1) << ((6 << 10) | 0x61);
}

void TestServiceCodes::encodeKeepsTheLowSixteenBits()
{
    QFETCH(QDate, date);
    QFETCH(int, word);
    QCOMPARE(int(EncodeModuleDate(date)), word);
}

// The text is dd.MM.yy; a blank may stand in for one digit of the day or month, but each of those
// fields needs a digit, and the year needs both of its digits.
void TestServiceCodes::parseDateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: refused
    QTest::newRow("plain") << "05.04.16" << QDate(2016, 4, 5);
    QTest::newRow("blank day and month digits") << " 5.4 .16" << QDate(2016, 4, 5);
    QTest::newRow("blank") << "  .  .  " << QDate();
    QTest::newRow("one year digit") << "05.04.1 " << QDate();
    QTest::newRow("blank day") << "  .04.16" << QDate();
    QTest::newRow("31 April") << "31.04.16" << QDate();
    QTest::newRow("29 Feb 24") << "29.02.24" << QDate(2024, 2, 29);
    QTest::newRow("29 Feb 23") << "29.02.23" << QDate();
    QTest::newRow("month 13") << "01.13.16" << QDate();
    QTest::newRow("year 63") << "01.01.63" << QDate(2063, 1, 1);
    // The date word has no room for these: they would read back as no date or another year.
    QTest::newRow("year 00") << "01.01.00" << QDate();
    QTest::newRow("year 64") << "01.01.64" << QDate();
    QTest::newRow("year 99") << "01.01.99" << QDate();
    // Letters, or fewer than three dot-separated parts, are refused.
    QTest::newRow("letters") << "ab.cd.ef" << QDate();
    QTest::newRow("two parts") << "05.04" << QDate();
}

void TestServiceCodes::parseDateText()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // A refused text gives nullopt, which value_or turns into the invalid QDate of the expected
    // column.
    const std::optional<QDate> parsed = ParseModuleDate(text);
    QCOMPARE(parsed.value_or(QDate()), date);
}

QTEST_GUILESS_MAIN(TestServiceCodes)
#include "tst_servicecodes.moc"
