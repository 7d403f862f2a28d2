// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/traffic/trafficcsv.h"
#include "diagnostics/traffic/trafficframes.h"
#include "diagnostics/traffic/trafficlog.h"
#include "diagnostics/traffic/trafficmodel.h"
#include "diagnostics/traffic/traffictext.h"
#include "kalvex/kalvex.h"
#include "link/commerror.h"
#include "link/linklibrary.h"
#include "link/modbusparams.h"
#include "link/registeraccess.h"
#include "link/traffic.h"

#include "modulefixture.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The link layer's record of each library call, and the log, counters and file made from it.
class TestTraffic : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void scriptedSequenceWithFaults();
    void tapOnlyWhileListening();
    void tapKeepsTheFailureDescription();
    void directCallAfterTriesCountsAsFirstTry();
    void ringKeepsTheLastRows_data();
    void ringKeepsTheLastRows();
    void modelShowsBatches_data();
    void modelShowsBatches();
    void windowShowsDecimalComma();
    void csvRoundTrip_data();
    void csvRoundTrip();
    void csvSaveFailureLeavesNoFile();

private:
    // "R1024x3 c0 t1": function, first register, count, result code, try.
    static QString brief(const TrafficRecord &record);
    QStringList briefs() const;

    std::unique_ptr<ModuleFixture> module;
    std::unique_ptr<TrafficLog> log;
};

namespace {
// CSV lines into their fields: quoted fields may hold the separator, doubled quotes and line
// breaks.
QList<QStringList> parseCsv(const QString &text, QChar separator)
{
    // Splits text into rows of fields; a row is emitted only when its closing line feed is read,
    // so a last line without one is not returned.
    QList<QStringList> lines;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character: "a""b" gives a"b, and
            // the second quote is skipped.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            // A quote outside a quoted stretch opens one; separators and line feeds read while it
            // is open stay in the field.
            quoted = true;
        } else if (c == separator) {
            fields.append(field);
            field.clear();
        } else if (c == u'\n') {
            // The field before the line feed closes the row, so an empty last column still yields
            // a field, which the 12-column checks count.
            fields.append(field);
            field.clear();
            lines.append(fields);
            fields.clear();
        } else {
            field += c;
        }
    }
    return lines;
}

// Failure-description entry point that clears the description it is given and returns 0; bound
// only to see that the tap leaves that binding alone.
int32_t KALVEX_CALL describeNothing(KalvexFailure *failure)
{
    *failure = {};
    return 0;
}

// A one-register read (function 3) whose first register is its only varying part, so tests tell
// rows apart by it.
TrafficRecord makeRecord(quint16 first)
{
    TrafficRecord record;
    record.first = first;
    record.count = 1;
    record.function = 3;
    return record;
}
} // namespace

void TestTraffic::init()
{
    // Each test gets a fresh virtual module and a 1000-row log, more than any test here appends,
    // so no row is dropped.
    module = std::make_unique<ModuleFixture>();
    // The clock hook below multiplies module time by 1000, so a reply under "delay 120" is logged
    // with durationUs 120000.
    log = std::make_unique<TrafficLog>(1000);
    // Calls last as long as the virtual module's clock says: a delayed reply takes its delay.
    SetTrafficClockHook([this] { return qint64(module->module().now()) * 1000; });
    // Setting a sink is what puts the tap in front of the library; each record the tap emits lands
    // in this log.
    SetTrafficSink([this](const TrafficRecord &record) { log->append(record); });
}

void TestTraffic::cleanup()
{
    // Both hooks capture this and reach module or log, so they are cleared before either object is
    // destroyed.
    SetTrafficSink({});
    SetTrafficClockHook({});
    module.reset();
    log.reset();
}

QString TestTraffic::brief(const TrafficRecord &record)
{
    // Function 3 prints as R, 16 as W, any other as F and its number; function 3, first 768, count
    // 1, code 2, try 1 gives "R768x1 c2 t1".
    const QString kind = record.function == 3 ? QStringLiteral("R")
        : record.function == 16               ? QStringLiteral("W")
                                              : QStringLiteral("F%1").arg(record.function);
    return kind
        + QStringLiteral("%1x%2 c%3 t%4")
              .arg(record.first)
              .arg(record.count)
              .arg(record.code)
              .arg(record.tryNumber);
}

QStringList TestTraffic::briefs() const
{
    QStringList result;
    for (int row = 0; row < log->size(); ++row)
        result.append(brief(log->at(row)));
    return result;
}

void TestTraffic::scriptedSequenceWithFaults()
{
    // Three status registers are set so row 0 has known values to check.
    module->poke(1024, 0x0018);
    module->poke(1025, 1);
    module->poke(1026, 12345);
    quint16 status[3] {};
    ReadRegisters(1024, 3, status);

    module->command("exception 2 1");
    // The expected log shows this read as an exception try (c2) followed by one good try.
    ReadRegister(768);

    module->command("crc 3");
    // The expected log holds three CRC-failed tries of 769 before ECommError is thrown.
    QVERIFY_THROWS_EXCEPTION(ECommError, ReadRegister(769));

    module->command("delay 120");
    const quint16 params[3] = { 100, 1, 2 };
    WriteRegisters(272, 3, params);
    module->command("delay 0");

    module->link.failNext(1, KALVEX_LINK_FAILURE);
    // A failed first try (c20) is followed by a good try and a confirming read, hence t1, t2 and
    // t3 for 768.
    ReadRegister(768);

    // The link probe goes to the library directly, twice, past the tries.
    module->command("silence on");
    quint16 discarded = 0;
    // Direct library calls bypass the tries, so each is logged as its own first try with the
    // no-answer code.
    QCOMPARE(LinkLibrary().invoke_modb(ModbusParams.Station, 3, 1024, 1, &discarded),
             KALVEX_NO_ANSWER);
    QCOMPARE(LinkLibrary().invoke_modb(ModbusParams.Station, 3, 1024, 1, &discarded),
             KALVEX_NO_ANSWER);

    QCOMPARE(briefs(),
             // A read's answer after a failed try is confirmed by one more read; an exception
             // reply answers its own request and asks for no confirmation.
             QStringList({ "R1024x3 c0 t1", "R768x1 c2 t1", "R768x1 c0 t2", "R769x1 c17 t1",
                           "R769x1 c17 t2", "R769x1 c17 t3", "W272x3 c0 t1", "R768x1 c20 t1",
                           "R768x1 c0 t2", "R768x1 c0 t3", "R1024x1 c14 t1", "R1024x1 c14 t1" }));
    for (int row = 0; row < log->size(); ++row)
        QCOMPARE(log->at(row).station, ModbusParams.Station);
    QCOMPARE(log->at(0).values, std::vector<quint16>({ 0x0018, 1, 12345 }));
    QVERIFY(log->at(1).values.empty()); // an exception reply reads nothing
    // Row 4 is the second CRC-failed try of 769; it reads nothing either.
    QVERIFY(log->at(4).values.empty());
    QCOMPARE(log->at(6).values, std::vector<quint16>({ 100, 1, 2 }));
    // Row 6 is the delayed write: its values are recorded and its duration is 120 * 1000.
    QCOMPARE(log->at(6).durationUs, 120000);
    // Without a delay the module clock does not advance during a call, so undelayed rows last 0.
    QCOMPARE(log->at(0).durationUs, 0);

    const TrafficCounters &c = log->counters();
    // Twelve rows: answered are rows 0, 2, 6, 8 and 9; no-answer the two direct calls; CRC the
    // three tries of 769; one exception; other is the link failure.
    QCOMPARE(c.requests, 12);
    QCOMPARE(c.answered, 5);
    QCOMPARE(c.noAnswer, 2);
    QCOMPARE(c.crc, 3);
    // The only exception reply carries code 2 and is counted at index 1.
    QCOMPARE(c.exceptions[1], 1);
    QCOMPARE(c.exceptionTotal(), 1);
    QCOMPARE(c.other, 1);
    QCOMPARE(c.answered + c.noAnswer + c.crc + c.exceptionTotal() + c.other, c.requests);
    // Five good replies and one exception reply are timed; the delayed write is the longest.
    QCOMPARE(c.timed, 6);
    QCOMPARE(c.minUs, 0);
    QCOMPARE(c.maxUs, 120000);
    // 120000 µs over six timed replies averages 20000 µs.
    QCOMPARE(c.averageUs().value(), 120000.0 / 6);
}

void TestTraffic::tapOnlyWhileListening()
{
    const invoke_modb_fn library = sim::InProcessLink::entryPoints().invoke_modb;
    QVERIFY(TrafficTapInstalled());
    // init set a sink, so the bound invoke_modb is the tap's wrapper, not the library's own.
    QVERIFY(LinkLibrary().invoke_modb != library);

    SetTrafficSink({});
    QVERIFY(!TrafficTapInstalled());
    // With no sink the library's pointer is restored and calls leave no rows.
    QVERIFY(LinkLibrary().invoke_modb == library);
    ReadRegister(1024);
    QCOMPARE(log->size(), 0);

    // The tap still wraps the library when the library was bound again meanwhile.
    SetTrafficSink([this](const TrafficRecord &record) { log->append(record); });
    BindLinkLibrary(sim::InProcessLink::entryPoints());
    // Setting the sink after the library was bound again wraps the new binding, so the next read
    // is logged once.
    SetTrafficSink([this](const TrafficRecord &record) { log->append(record); });
    ReadRegister(1024);
    QCOMPARE(briefs(), QStringList { "R1024x1 c0 t1" });
    SetTrafficSink({});
    // Removing the sink restores the bare entry point of the new binding.
    QVERIFY(LinkLibrary().invoke_modb == library);
}

void TestTraffic::tapKeepsTheFailureDescription()
{
    SetTrafficSink({});
    // The description entry is bound while the tap is out; adding and removing the tap must leave
    // it in place.
    BindLinkFailureDescription(&describeNothing);
    SetTrafficSink([this](const TrafficRecord &record) { log->append(record); });
    QVERIFY(LinkLibraryDescribesFailures());
    SetTrafficSink({});
    QVERIFY(LinkLibraryDescribesFailures());
}

void TestTraffic::directCallAfterTriesCountsAsFirstTry()
{
    // An access that ends on its third try while nobody listens must not leave its try number
    // to a direct call recorded later.
    SetTrafficSink({});
    // Two no-answer tries then a good third, none logged since no sink is set.
    module->link.failNext(2, KALVEX_NO_ANSWER);
    ReadRegister(1024);
    SetTrafficSink([this](const TrafficRecord &record) { log->append(record); });
    quint16 discarded = 0;
    // The direct call answers 0 and is logged as try 1, not as try 3 left from the unlogged
    // access.
    QCOMPARE(LinkLibrary().invoke_modb(ModbusParams.Station, 3, 1024, 1, &discarded), 0);
    QCOMPARE(briefs(), QStringList { "R1024x1 c0 t1" });
}

void TestTraffic::ringKeepsTheLastRows_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("appended");
    QTest::addColumn<int>("firstKept");
    QTest::newRow("below capacity") << 4 << 3 << 0;
    QTest::newRow("exactly full") << 4 << 4 << 0;
    // Past capacity, firstKept is appended minus capacity: capacity 4 with 11 appended keeps
    // records 7 to 10; capacity 1 with 3 keeps only 2.
    QTest::newRow("one past") << 4 << 5 << 1;
    QTest::newRow("wrapped twice and more") << 4 << 11 << 7;
    QTest::newRow("one row") << 1 << 3 << 2;
}

void TestTraffic::ringKeepsTheLastRows()
{
    QFETCH(int, capacity);
    QFETCH(int, appended);
    QFETCH(int, firstKept);
    TrafficLog ring(capacity);
    for (int i = 0; i < appended; ++i)
        ring.append(makeRecord(quint16(i)));
    QCOMPARE(ring.size(), appended - firstKept);
    for (int row = 0; row < ring.size(); ++row)
        QCOMPARE(ring.at(row).first, quint16(firstKept + row));
    // Counters tally every append, including rows the ring has since dropped.
    QCOMPARE(ring.counters().requests, appended);

    ring.clear();
    QCOMPARE(ring.size(), 0);
    // clear empties both rows and counters, and the ring then takes appends from an empty start.
    QCOMPARE(ring.counters().requests, 0);
    ring.append(makeRecord(500));
    QCOMPARE(ring.size(), 1);
    QCOMPARE(ring.at(0).first, quint16(500));
}

void TestTraffic::modelShowsBatches_data()
{
    QTest::addColumn<QList<int>>("batches"); // records appended before each flush
    QTest::addColumn<int>("firstKept");
    QTest::newRow("within the ring") << QList<int> { 1, 2 } << 0;
    // With a 4-row ring, {3, 3} appends 6 and keeps 2 to 5; {2, 9} appends 11 and keeps 7 to 10.
    QTest::newRow("a batch pushes the oldest out") << QList<int> { 3, 3 } << 2;
    QTest::newRow("a full ring waiting flushes by itself") << QList<int> { 2, 9 } << 7;
    QTest::newRow("one at a time past the end") << QList<int> { 1, 1, 1, 1, 1, 1 } << 2;
}

void TestTraffic::modelShowsBatches()
{
    QFETCH(QList<int>, batches);
    QFETCH(int, firstKept);
    TrafficModel model(4);
    // Fails the test on any row change the model announces wrongly to its views.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    int appended = 0;
    for (int batch : batches) {
        for (int i = 0; i < batch; ++i)
            model.append(makeRecord(quint16(appended++)));
        model.flush();
        // After a flush no appended record is left waiting to be shown.
        QVERIFY(!model.waiting());
    }
    QCOMPARE(model.rowCount(), appended - firstKept);
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.index(row, TrafficModel::First).data().toInt(), firstKept + row);
    // The counters behind the model tally every appended record, not just the rows shown.
    QCOMPARE(model.log().counters().requests, appended);
}

// The window's time and duration columns take a decimal comma like the rest of the window; the
// saved file keeps its point.
void TestTraffic::windowShowsDecimalComma()
{
    TrafficRecord record = makeRecord(7);
    // A time with 250 ms; the hours depend on the local zone, so only the milliseconds are checked
    // exactly.
    record.time = 1'700'000'000'250;
    record.durationUs = 1234567;
    TrafficModel model(4);
    model.append(record);
    model.flush();
    const QString time = model.index(0, TrafficModel::Time).data().toString();
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d,250$")).match(time).hasMatch(),
        qPrintable(time));
    // 1234567 µs shows in milliseconds with one decimal: 1234,6.
    QCOMPARE(model.index(0, TrafficModel::Duration).data().toString(), QStringLiteral("1234,6"));
    // The spreadsheet line gives the duration with three decimals and a comma, then the two empty
    // frame columns of a record without bytes.
    QVERIFY2(TrafficCsvLine(record, SpreadsheetCsv).endsWith(QStringLiteral(";1234,567;;")),
             qPrintable(TrafficCsvLine(record, SpreadsheetCsv)));
}

void TestTraffic::csvRoundTrip_data()
{
    QTest::addColumn<bool>("spreadsheet");
    QTest::newRow("spreadsheet") << true;
    QTest::newRow("rfc4180") << false;
}

void TestTraffic::csvRoundTrip()
{
    QFETCH(bool, spreadsheet);
    const CsvDialect dialect = spreadsheet ? SpreadsheetCsv : Rfc4180Csv;
    module->poke(1026, 4321);
    quint16 status[3] {};
    ReadRegisters(1024, 3, status);
    const quint16 written[3] = { 2000, 0, 1 };
    WriteRegisters(272, 3, written);
    module->command("crc 1");
    ReadRegister(768);
    module->link.failNext(1, KALVEX_PORT_NOT_OPEN);
    ReadRegister(769);
    TrafficRecord odd = makeRecord(7);
    odd.code = -5; // a code no library defines
    odd.durationUs = 1234567;
    // Appended straight to the log, so it is the last line of the file.
    log->append(odd);

    QTemporaryDir dir;
    const QString path = dir.filePath("traffic.csv");
    SaveTrafficCsv(*log, path, dialect);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Only the spreadsheet dialect starts with the UTF-8 byte order mark, skipped before parsing.
    QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), spreadsheet);
    const QList<QStringList> lines
        = parseCsv(QString::fromUtf8(bytes.mid(spreadsheet ? 3 : 0)), dialect.separator);

    // A header line and one line per log row.
    QCOMPARE(lines.size(), log->size() + 1);
    QCOMPARE(lines[0].first(), spreadsheet ? QStringLiteral("Время") : QStringLiteral("time"));
    // Columns: time, station, function, first, count, values, code, result text, try, duration,
    // request bytes, reply bytes.
    QCOMPARE(lines[0].size(), 12);
    for (int row = 0; row < log->size(); ++row) {
        const TrafficRecord &record = log->at(row);
        const QStringList &f = lines[row + 1];
        QCOMPARE(f.size(), 12);
        QCOMPARE(f[10], FrameHex(record.request));
        QCOMPARE(f[11], FrameHex(record.reply));
        QCOMPARE(QDateTime::fromString(f[0], QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                     .toMSecsSinceEpoch(),
                 record.time);
        QCOMPARE(f[1].toUInt(), record.station);
        QCOMPARE(f[2].toUInt(), record.function);
        QCOMPARE(f[3].toUInt(), record.first);
        QCOMPARE(f[4].toUInt(), record.count);
        std::vector<quint16> values;
        // Values are space-separated; an empty field gives no values, as for tries that read
        // nothing.
        for (const QString &word : f[5].split(u' ', Qt::SkipEmptyParts))
            values.push_back(quint16(word.toUInt()));
        QCOMPARE(values, record.values);
        QCOMPARE(f[6].toInt(), record.code);
        QCOMPARE(f[7], TrafficResultText(record.code));
        QCOMPARE(f[8].toUInt(), record.tryNumber);
        // Duration is in milliseconds; commas become points so both dialects parse, and times 1000
        // gives µs again: 1234,567 gives 1234567.
        QCOMPARE(qRound64(QString(f[9]).replace(u',', u'.').toDouble() * 1000), record.durationUs);
    }
    // The first read: 1024 and 1025 are 0 in the fresh module, 1026 was poked 4321.
    QCOMPARE(lines[1][5], QStringLiteral("0 0 4321"));
    QCOMPARE(lines[1][7], QStringLiteral("Успешно"));
    // lines[3] is the CRC-failed first try of 768, after the header, the read and the write.
    QCOMPARE(lines[3][7], QStringLiteral("Ошибка CRC!"));
    QCOMPARE(lines.last()[9],
             spreadsheet ? QStringLiteral("1234,567") : QStringLiteral("1234.567"));
}

void TestTraffic::csvSaveFailureLeavesNoFile()
{
    log->append(makeRecord(1));
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/traffic.csv");
    // The missing subdirectory makes the save fail; it must throw and leave nothing at the path.
    QVERIFY_THROWS_EXCEPTION(Exception, SaveTrafficCsv(*log, path, SpreadsheetCsv));
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(TestTraffic)
#include "tst_traffic.moc"
