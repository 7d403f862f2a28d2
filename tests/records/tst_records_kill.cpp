// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/offlinequeue.h"
#include "records/recordsdatabase.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// A copy of the tool recording events is killed (SIGKILL) at random moments: every event it
// reported complete is afterwards in the SQLite file or in the queue, and both read back.
class TestRecordsKill : public QObject
{
    Q_OBJECT
private slots:
    void everyCompletedEventSurvives_data();
    void everyCompletedEventSurvives();
};

void TestRecordsKill::everyCompletedEventSurvives_data()
{
    // `reachable` chooses whether the writer stores into the SQLite file or, with a file blocking
    // the database's folder, into the queue.
    QTest::addColumn<bool>("reachable");
    QTest::newRow("into the SQLite file") << true;
    QTest::newRow("into the queue") << false;
}

void TestRecordsKill::everyCompletedEventSurvives()
{
    QFETCH(bool, reachable);
    QTemporaryDir folder;
    const QString data = folder.filePath(QStringLiteral("data"));
    if (!reachable) {
        // A file where the database's folder should be.
        QFile blocker(data);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QString database = data + QStringLiteral("/history.sqlite");
    const QString queueFile = folder.filePath(QStringLiteral("queue.jsonl"));
    const QString settings = folder.filePath(QStringLiteral("settings.ini"));
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The writer reads the database path from the File key of the [Records] section.
        file.write("[Records]\nFile=" + database.toUtf8() + "\n");
    }
    // The seed is logged so that the kill points of a failing run are known.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("random seed %u", seed);

    QSet<QString> done;
    // Twelve writers run in turn on one database and one queue file; COUNT 0 makes each write
    // until it is killed.
    for (int round = 0; round < 12; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(RECORDS_WRITER),
                     { settings, queueFile, QStringLiteral("0"), QStringLiteral("recorder") });
        QVERIFY(writer.waitForStarted());
        // Killed after a random number of completed events, in the middle of the next one.
        const int wanted = int(random.bounded(1, 25));
        QByteArray output;
        int seen = 0;
        while (seen < wanted && writer.waitForReadyRead(10000)) {
            output += writer.readAllStandardOutput();
            seen = int(output.count("\n"));
        }
        writer.kill();
        QVERIFY(writer.waitForFinished());
        // Output printed between the last read and the kill is kept as well; only lines starting
        // with "done " count.
        output += writer.readAllStandardOutput();
        QVERIFY2(seen >= wanted, writer.readAllStandardError().constData());
        for (const QByteArray &line : output.split('\n'))
            if (line.startsWith("done "))
                done.insert(QString::fromLatin1(line.mid(5)));
    }

    if (!reachable)
        QVERIFY(QFile::remove(data));
    RecordsConfig config;
    config.file = database;
    RecordsDatabase db(config);
    db.open();
    OfflineQueue queue(queueFile);
    queue.drain([&db](const RecordEvent &event) { db.insert(event); });
    QSet<QString> stored;
    for (const RecordEvent &event : db.events())
        stored.insert(event.uid);
    // Stored may hold more than done, since a writer can be killed after storing an event and
    // before printing it; it must hold every uid that was reported done.
    QVERIFY2(stored.contains(done),
             qPrintable(QStringLiteral("%1 of %2 completed events kept")
                            .arg((stored & done).size())
                            .arg(done.size())));
}

QTEST_GUILESS_MAIN(TestRecordsKill)
#include "tst_records_kill.moc"
