// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/csvdialect.h"

#include <QTest>

// Registers CsvDialect with the meta-type system so that it can be a column of the data-driven
// tests.
Q_DECLARE_METATYPE(CsvDialect)

// The tool's two CSV dialects: what a Russian-locale spreadsheet and an RFC 4180 reader must
// read back as the same fields.
class TestCsvDialect : public QObject
{
    Q_OBJECT
private slots:
    void join_data();
    void join();
    void decimal_data();
    void decimal();
    void fileStartAndHeader();
    void named_data();
    void named();
    void localTime();
};

// A field is quoted only when it holds the dialect's own separator, a double quote, CR or LF;
// quotes inside are doubled, and an empty field stays empty, so a line can end in a bare
// separator.
void TestCsvDialect::join_data()
{
    QTest::addColumn<CsvDialect>("dialect");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("line");
    const CsvDialect sheet = SpreadsheetCsv;
    const CsvDialect rfc = Rfc4180Csv;
    const QStringList plain { "A280", "Ток, мкА", "" };
    QTest::newRow("sheet: plain") << sheet << plain << "A280;Ток, мкА;";
    QTest::newRow("rfc: plain, its separator in text") << rfc << plain << "A280,\"Ток, мкА\",";
    const QStringList separators { "COM1", "Иванов; смена 2" };
    QTest::newRow("sheet: its separator in text")
        << sheet << separators << "COM1;\"Иванов; смена 2\"";
    QTest::newRow("rfc: the other separator") << rfc << separators << "COM1,Иванов; смена 2";
    const QStringList quote { "прибор \"Эталон\"" };
    QTest::newRow("sheet: quote") << sheet << quote << "\"прибор \"\"Эталон\"\"\"";
    QTest::newRow("rfc: quote") << rfc << quote << "\"прибор \"\"Эталон\"\"\"";
    const QStringList breaks { "a\nb", "c\rd", "\r\n" };
    QTest::newRow("sheet: line breaks") << sheet << breaks << "\"a\nb\";\"c\rd\";\"\r\n\"";
    QTest::newRow("rfc: line breaks") << rfc << breaks << "\"a\nb\",\"c\rd\",\"\r\n\"";
    const QStringList negative { "-3,5", "-3.5" };
    // The spreadsheet dialect leaves "-3,5" bare because its separator is ';', while the RFC 4180
    // dialect must quote it for the comma.
    QTest::newRow("sheet: negative numbers") << sheet << negative << "-3,5;-3.5";
    QTest::newRow("rfc: negative numbers") << rfc << negative << "\"-3,5\",-3.5";
}

void TestCsvDialect::join()
{
    QFETCH(CsvDialect, dialect);
    QFETCH(QStringList, fields);
    QFETCH(QString, line);
    QCOMPARE(dialect.join(fields), line);
}

// Values get a fixed number of rounded decimals, with a comma in the spreadsheet dialect and a
// point in RFC 4180; −0.0004 at three places keeps its minus sign, and 1234.5675 at zero places
// rounds to 1235.
void TestCsvDialect::decimal_data()
{
    QTest::addColumn<CsvDialect>("dialect");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("sheet: gain") << SpreadsheetCsv << 0.38128875 << 6 << "0,381289";
    QTest::newRow("sheet: negative") << SpreadsheetCsv << -3.9332946 << 6 << "-3,933295";
    QTest::newRow("sheet: whole") << SpreadsheetCsv << 12.0 << 3 << "12,000";
    QTest::newRow("rfc: negative") << Rfc4180Csv << -3.9332946 << 6 << "-3.933295";
    QTest::newRow("rfc: rounds to zero") << Rfc4180Csv << -0.0004 << 3 << "-0.000";
    QTest::newRow("rfc: whole") << Rfc4180Csv << 1234.5675 << 0 << "1235";
}

void TestCsvDialect::decimal()
{
    QFETCH(CsvDialect, dialect);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(dialect.decimal(value, decimals), text);
}

// Only the spreadsheet dialect starts its file with the UTF-8 byte order mark; each dialect takes
// its own header names, Russian for the spreadsheet and English for RFC 4180, and quotes them like
// any other field.
void TestCsvDialect::fileStartAndHeader()
{
    QCOMPARE(SpreadsheetCsv.fileStart(), QByteArray("\xEF\xBB\xBF"));
    QCOMPARE(Rfc4180Csv.fileStart(), QByteArray());
    const QStringList russian { "Время", "Ток; мкА" };
    const QStringList english { "time", "current_ua" };
    QCOMPARE(SpreadsheetCsv.header(russian, english), QStringLiteral("Время;\"Ток; мкА\""));
    QCOMPARE(Rfc4180Csv.header(russian, english), QStringLiteral("time,current_ua"));
}

// Names are matched after trimming spaces and ignoring case; an empty or unknown name gives no
// dialect.
void TestCsvDialect::named_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QChar>("separator");
    QTest::newRow("spreadsheet") << "spreadsheet" << true << QChar(u';');
    QTest::newRow("rfc4180, any case and spaces") << " RFC4180 " << true << QChar(u',');
    QTest::newRow("empty") << "" << false << QChar();
    QTest::newRow("unknown") << "excel" << false << QChar();
}

void TestCsvDialect::named()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(QChar, separator);
    const std::optional<CsvDialect> dialect = CsvDialectNamed(name);
    QCOMPARE(dialect.has_value(), known);
    if (dialect)
        QCOMPARE(dialect->separator, separator);
}

// Gives local time in ISO form to the second, or with milliseconds padded to three digits when
// asked: 42 ms becomes .042.
void TestCsvDialect::localTime()
{
    const QDateTime time(QDate(2026, 12, 6), QTime(14, 5, 9, 42));
    QCOMPARE(CsvLocalTime(time), QStringLiteral("2026-12-06T14:05:09"));
    QCOMPARE(CsvLocalTime(time, true), QStringLiteral("2026-12-06T14:05:09.042"));
}

QTEST_APPLESS_MAIN(TestCsvDialect)
#include "tst_csvdialect.moc"
