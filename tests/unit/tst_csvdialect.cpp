#include "common/csvdialect.h"

#include <QTest>

// The CSV dialect shared by the recorder and the calibration journal: what a Russian-locale
// spreadsheet must read back as the same fields.
class TestCsvDialect : public QObject
{
    Q_OBJECT
private slots:
    void join_data();
    void join();
    void decimal_data();
    void decimal();
    void localTime();
};

void TestCsvDialect::join_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << QStringList { "A280", "Ток, мкА", "" } << "A280;Ток, мкА;";
    QTest::newRow("separator") << QStringList { "COM1", "Иванов; смена 2" }
                               << "COM1;\"Иванов; смена 2\"";
    QTest::newRow("quote") << QStringList { "прибор \"Эталон\"" } << "\"прибор \"\"Эталон\"\"\"";
    QTest::newRow("line break") << QStringList { "a\nb", "c\rd" } << "\"a\nb\";\"c\rd\"";
}

void TestCsvDialect::join()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, line);
    QCOMPARE(CsvJoin(fields), line);
}

void TestCsvDialect::decimal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("gain") << 0.38128875 << 6 << "0,381289";
    QTest::newRow("negative") << -3.9332946 << 6 << "-3,933295";
    QTest::newRow("whole") << 12.0 << 3 << "12,000";
}

void TestCsvDialect::decimal()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(CsvDecimal(value, decimals), text);
}

void TestCsvDialect::localTime()
{
    const QDateTime time(QDate(2026, 12, 6), QTime(14, 5, 9, 42));
    QCOMPARE(CsvLocalTime(time), QStringLiteral("2026-12-06T14:05:09"));
    QCOMPARE(CsvLocalTime(time, true), QStringLiteral("2026-12-06T14:05:09.042"));
}

QTEST_APPLESS_MAIN(TestCsvDialect)
#include "tst_csvdialect.moc"
