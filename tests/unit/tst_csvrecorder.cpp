// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/csvline.h"
#include "trend/csvrecorder.h"

#include "filesizelimit.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

// The CSV recorder's lines and its file: written line by line, whole lines only after a write
// failure or a kill.
class TestCsvRecorder : public QObject
{
    Q_OBJECT
private slots:
    void lineOfAPoll_data();
    void lineOfAPoll();
    void lineOfAPollInRfc4180_data();
    void lineOfAPollInRfc4180();
    void fileHasHeaderThenOneLinePerPoll();
    void startFailure_data();
    void startFailure();
    void fullDiskStopsAtAWholeLine();
    void recordingFileTakenAwayStopsTheRecorder_data();
    void recordingFileTakenAwayStopsTheRecorder();
    void killedRecorderLeavesWholeLines();
};

namespace {
// A fixed poll time; its 42 ms appear as .042 in every expected line.
const QDateTime Moment(QDate(2026, 3, 1), QTime(9, 5, 7, 42));

// Builds a poll sample at Moment; the flags, modem state and slave mask default to zero.
PollSample Sample(bool linkGood, quint16 current, quint16 dataFlags = 0, quint16 moduleFlags = 0,
                  quint16 modemState = 0, quint16 slaves = 0)
{
    PollSample sample;
    sample.time = Moment;
    sample.linkGood = linkGood;
    sample.currentValue = current;
    sample.dataFlags = dataFlags;
    sample.moduleFlags = moduleFlags;
    sample.modemState = modemState;
    sample.slaveStatus = slaves;
    return sample;
}

// An unreadable file gives empty bytes, so a comparison fails instead of the test stopping.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The header line as the recorder writes it: byte order mark, header text, and a bare LF.
QByteArray HeaderLine()
{
    return CsvByteOrderMark + CsvHeader().toUtf8() + '\n';
}

} // namespace

// The columns are time, current in µA, the same current in mA with three decimals, four flags of 0
// or 1, the modem state in decimal, the slave mask as four hex digits, and the link flag.
void TestCsvRecorder::lineOfAPoll_data()
{
    QTest::addColumn<PollSample>("sample");
    QTest::addColumn<QString>("line");

    const QString time = QStringLiteral("2026-03-01T09:05:07.042");
    QTest::newRow("quiet") << Sample(true, 12000) << time + ";12000;12,000;0;0;0;0;0;0x0000;1";
    // Data flags 0xFFFD set bit 0 and clear bit 1, which gives out of range 1 and data invalid 0;
    // module flags 0x0008 set bit 3, which turns on the CRC column and leaves the ADC column at 0.
    QTest::newRow("each flag from its bit, other bits ignored")
        << Sample(true, 3999, 0xFFFD, 0x0008, 2, 0x8001) << time + ";3999;3,999;1;0;1;0;2;0x8001;1";
    // Data flags 0x0002 give data invalid alone; module flags 0xFFF7 clear only bit 3, so the CRC
    // column is 0 while the ADC column, taken from another bit, is 1.
    QTest::newRow("the other two flags") << Sample(true, 20, 0x0002, 0xFFF7, 0xFFFF, 0xABCD)
                                         << time + ";20;0,020;0;1;0;1;65535;0xABCD;1";
    // 65535 µA prints as 65,535 mA, the top of the range.
    QTest::newRow("65535 uA") << Sample(true, 65535) << time + ";65535;65,535;0;0;0;0;0;0x0000;1";
    // What the window still shows on a lost link was not read at that time.
    QTest::newRow("link lost") << Sample(false, 12000, 3, 0x18, 1, 1) << time + ";;;;;;;;;0";
}

void TestCsvRecorder::lineOfAPollInRfc4180_data()
{
    QTest::addColumn<PollSample>("sample");
    QTest::addColumn<QString>("line");
    const QString time = QStringLiteral("2026-03-01T09:05:07.042");
    QTest::newRow("decimal point")
        << Sample(true, 3999, 0xFFFD, 0x0008, 2, 0x8001) << time + ",3999,3.999,1,0,1,0,2,0x8001,1";
    // The RFC 4180 line has the same empty fields for a lost link, only with commas between them.
    QTest::newRow("link lost") << Sample(false, 12000, 3, 0x18, 1, 1) << time + ",,,,,,,,,0";
}

void TestCsvRecorder::lineOfAPollInRfc4180()
{
    QFETCH(PollSample, sample);
    QFETCH(QString, line);
    QCOMPARE(CsvLine(sample, Rfc4180Csv), line);
    QCOMPARE(CsvHeader(Rfc4180Csv),
             QStringLiteral("time,current_ua,current_ma,out_of_range,data_invalid,"
                            "parameter_crc_error,adc_error,modem_state,slave_mask,link"));
}

void TestCsvRecorder::lineOfAPoll()
{
    QFETCH(PollSample, sample);
    QFETCH(QString, line);
    QCOMPARE(CsvLine(sample), line);
    // The separator count matches the header's, so every column keeps its place, even on a lost
    // link.
    QCOMPARE(CsvLine(sample).count(u';'), CsvHeader().count(u';'));
}

// A longer old file stands at the path first, so finding only the header afterwards shows that
// Start truncates it.
void TestCsvRecorder::fileHasHeaderThenOneLinePerPoll()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("poll.csv"));
    QFile::remove(path);
    QFile stale(path);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("an older recording, much longer than the new one\n");
    stale.close();

    TCsvRecorder recorder;
    QSignalSpy written(&recorder, &TCsvRecorder::LineWritten);
    QVERIFY2(recorder.Start(path), qPrintable(recorder.errorString()));
    QVERIFY(recorder.recording());
    QCOMPARE(ReadAll(path), HeaderLine());

    const QList<PollSample> polls { Sample(true, 4000), Sample(true, 4100, 1), Sample(false, 4100),
                                    Sample(true, 4200, 0, 0x10) };
    QByteArray expected = HeaderLine();
    for (const PollSample &poll : polls) {
        recorder.AddSample(poll);
        expected += CsvLine(poll).toUtf8() + '\n';
        // On disk at once, not when the file is closed.
        QCOMPARE(ReadAll(path), expected);
    }
    // lines() counts data lines without the header, and LineWritten fires once for each sample,
    // the lost-link one included.
    QCOMPARE(recorder.lines(), qint64(polls.size()));
    QCOMPARE(written.size(), polls.size());

    // After Stop, a sample writes nothing.
    recorder.Stop();
    QVERIFY(!recorder.recording());
    recorder.AddSample(Sample(true, 5000));
    QCOMPARE(ReadAll(path), expected);
    QVERIFY(
        ReadAll(path).startsWith(QByteArrayLiteral("\xEF\xBB\xBF") + "Время;Ток, мкА;Ток, мА;"));
}

// errorString carries the system's reason in Russian; /dev/full opens but refuses the header write
// for lack of space.
void TestCsvRecorder::startFailure_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder")
        << QStringLiteral("/nonexistent-folder/poll.csv") << "нет такого файла или папки";
    // The header meets a full disk.
    QTest::newRow("full disk") << QStringLiteral("/dev/full") << "на диске нет места";
}

void TestCsvRecorder::startFailure()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    TCsvRecorder recorder;
    QVERIFY(!recorder.Start(path));
    QVERIFY(!recorder.recording());
    QCOMPARE(recorder.errorString(), reason);
    // After a failed start, samples are dropped without any LineWritten.
    QSignalSpy written(&recorder, &TCsvRecorder::LineWritten);
    recorder.AddSample(Sample(true, 4000));
    QCOMPARE(written.size(), 0);
}

// Only the first failing write emits Failed, although five samples arrive; the part of the third
// line that passes the limit is not left behind, so the file holds the header and two whole lines.
void TestCsvRecorder::fullDiskStopsAtAWholeLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("poll.csv"));
    TCsvRecorder recorder;
    QSignalSpy failed(&recorder, &TCsvRecorder::Failed);
    QVERIFY(recorder.Start(path));
    const QByteArray line = CsvLine(Sample(true, 12345)).toUtf8() + '\n';
    {
        // Room for the header, two lines and half a third.
        FileSizeLimit limit(rlim_t(HeaderLine().size() + 2 * line.size() + line.size() / 2));
        for (int i = 0; i < 5; ++i)
            recorder.AddSample(Sample(true, 12345));
    }
    QCOMPARE(failed.size(), 1);
    // The reason of the write that passed the limit, not a generic one.
    QCOMPARE(failed[0][0].toString(), QStringLiteral("файл слишком большой"));
    QVERIFY(!recorder.recording());
    QCOMPARE(recorder.lines(), qint64(2));
    QCOMPARE(ReadAll(path), HeaderLine() + line + line);
}

void TestCsvRecorder::recordingFileTakenAwayStopsTheRecorder_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("deleted") << "delete";
    QTest::newRow("moved") << "move";
    // Deleted, and a new file of the same name made by someone else.
    QTest::newRow("replaced") << "replace";
}

// When the file at the path is deleted, moved or replaced, the next sample emits Failed once and
// stops the recorder; the line written earlier stays in the moved file, and a replacing file is
// not written to.
void TestCsvRecorder::recordingFileTakenAwayStopsTheRecorder()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("poll.csv"));
    const QString moved = dir.filePath(QStringLiteral("moved.csv"));
    TCsvRecorder recorder;
    QSignalSpy failed(&recorder, &TCsvRecorder::Failed);
    QVERIFY(recorder.Start(path));
    recorder.AddSample(Sample(true, 4000));
    const QByteArray recorded = HeaderLine() + CsvLine(Sample(true, 4000)).toUtf8() + '\n';

    if (how == u"move") {
        QVERIFY(QFile::rename(path, moved));
    } else {
        QVERIFY(QFile::remove(path));
        if (how == u"replace") {
            QFile other(path);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("someone else's\n");
        }
    }
    recorder.AddSample(Sample(true, 4100));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toString(), QStringLiteral("файл удален или перемещен"));
    QVERIFY(!recorder.recording());
    QCOMPARE(recorder.lines(), qint64(1));
    if (how == u"move")
        QCOMPARE(ReadAll(moved), recorded);
    if (how == u"replace")
        QCOMPARE(ReadAll(path), QByteArray("someone else's\n"));
}

// Runs the CSV_WRITER program on the path 30 times, kills it at a random moment up to 20 ms after
// its first output, and each time checks that the file holds the header and only whole poll lines.
void TestCsvRecorder::killedRecorderLeavesWholeLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("poll.csv"));
    // Data lines may differ only in time, current and the first two flags; a line cut short
    // matches neither form.
    const QRegularExpression pollLine(QStringLiteral(
        R"(^2026-03-01T\d\d:\d\d:\d\d\.\d{3}(;\d+;\d+,\d{3};[01];[01];0;0;0;0x0000;1|;;;;;;;;;0)$)"));
    // The seed is logged so that a failing run's timings can be repeated.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("random seed %u", seed);

    int kills = 0;
    qint64 mostLines = 0;
    while (kills < 30) {
        QProcess writer;
        writer.start(QStringLiteral(CSV_WRITER), { path });
        // Waiting for the first output lets the writer start before the sleep and the kill.
        QVERIFY2(writer.waitForReadyRead(10000), qPrintable(writer.errorString()));
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(20000)));
        writer.kill();
        QVERIFY(writer.waitForFinished(10000));
        // A normal exit means the writer stopped on its own, so its stderr is shown.
        QVERIFY2(writer.exitStatus() == QProcess::CrashExit, writer.readAllStandardError());
        ++kills;
        // The last count the writer printed in full: that many lines were recorded before it.
        const QList<QByteArray> counts = writer.readAllStandardOutput().split('\n');
        // With the output split on LF, the piece before last is the last line that ended in a
        // newline; with two pieces or fewer, zero lines are taken as recorded.
        const qint64 recorded = counts.size() > 2 ? counts[counts.size() - 2].toLongLong() : 0;

        const QByteArray content = ReadAll(path);
        QVERIFY(content.startsWith(HeaderLine()));
        QVERIFY(content.endsWith('\n'));
        const QList<QByteArray> lines = content.mid(HeaderLine().size()).split('\n');
        // The split leaves an empty piece after the last newline.
        QVERIFY(lines.last().isEmpty());
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            QVERIFY2(pollLine.match(QString::fromUtf8(lines[i])).hasMatch(),
                     qPrintable(QStringLiteral("kill %1, line %2: %3")
                                    .arg(kills)
                                    .arg(i + 2)
                                    .arg(QString::fromUtf8(lines[i]))));
        // The file may hold more lines than the last printed count, since a kill can fall between
        // a write and its count, but never fewer.
        QVERIFY2(lines.size() - 1 >= recorded,
                 qPrintable(QStringLiteral("kill %1: %2 lines in the file, %3 recorded")
                                .arg(kills)
                                .arg(lines.size() - 1)
                                .arg(recorded)));
        mostLines = std::max(mostLines, qint64(lines.size() - 1));
    }
    qInfo("%d kills, up to %lld lines", kills, mostLines);
    // At least one run must have written a line, or the checks above would prove nothing about cut
    // lines.
    QVERIFY(mostLines > 0);
}

QTEST_GUILESS_MAIN(TestCsvRecorder)
#include "tst_csvrecorder.moc"
