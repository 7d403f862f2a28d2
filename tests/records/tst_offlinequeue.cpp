// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/exception.h"
#include "records/offlinequeue.h"
#include "records/recorder.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Events wait in the local queue while the history database cannot be reached, and reach it
// in their order once it answers again.
class TestOfflineQueue : public QObject
{
    Q_OBJECT
private slots:
    void waitsWhileTheDatabaseIsUnreachable();
    void unreadableLinesAreKeptAside();
    void drainStopsAtTheFirstFailure();
    void anEmptyLockLeftByAKilledToolIsTakenOver();
};

namespace {
// Every event belongs to module Q9 and carries its index as payload, so order and content can be
// compared after a round trip.
RecordEvent makeEvent(int i)
{
    ModuleIdentity m;
    m.typeCode = 18;
    m.letter = QStringLiteral("Q");
    m.number = 9;
    RecordEvent e = NewEvent(EventKind::OperatingWrite, m);
    e.payload = { { QStringLiteral("i"), i } };
    return e;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, so an absent .rejected file matches no expected
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}
} // namespace

void TestOfflineQueue::waitsWhileTheDatabaseIsUnreachable()
{
    QTemporaryDir folder;
    // A file where the database's folder should be: the database cannot be made.
    const QString blocker = folder.filePath(QStringLiteral("data"));
    writeFile(blocker, "not a folder");
    RecordsConfig config;
    config.file = blocker + QStringLiteral("/history.sqlite");
    // The database cannot be created, so each record goes to queue.jsonl.
    Recorder recorder(config, folder.filePath(QStringLiteral("queue.jsonl")));
    QSignalSpy status(&recorder, &Recorder::statusChanged);
    QList<RecordEvent> events;
    for (int i = 0; i < 3; ++i) {
        events.append(makeEvent(i));
        recorder.record(events.last());
    }
    QCOMPARE(recorder.waiting(), 3);
    QVERIFY(!status.isEmpty());
    QVERIFY(recorder.statusText().contains(QStringLiteral("записей в очереди: 3")));
    // All three wait, the status text reports the count of 3, and asking for the database throws.
    QVERIFY_THROWS_EXCEPTION(Exception, recorder.database());

    QVERIFY(QFile::remove(blocker));
    // With the blocker gone, retry creates the database and drains the queue: the status and the
    // last emitted text are empty, and the queue file is deleted.
    recorder.retry();
    QCOMPARE(recorder.waiting(), 0);
    QCOMPARE(recorder.statusText(), QString());
    QCOMPARE(status.last().first().toString(), QString());
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("queue.jsonl"))));
    events.append(makeEvent(3));
    // The fourth event goes straight to the database, after the three drained ones.
    recorder.record(events.last());
    const QList<RecordEvent> stored = recorder.database().events();
    QCOMPARE(stored.size(), 4);
    // The drained events come first, in the order they were recorded, with their payloads intact.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(stored[i].uid, events[i].uid);
        QCOMPARE(stored[i].payload, events[i].payload);
    }
}

void TestOfflineQueue::unreadableLinesAreKeptAside()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("queue.jsonl"));
    const RecordEvent first = makeEvent(1);
    // A line that is no event, then the half of an append that was killed.
    writeFile(file, EventToJson(first) + "\n{\"uid\": 5}\n{\"uid\":\"half");
    OfflineQueue queue(file);
    const RecordEvent second = makeEvent(2);
    // Appended after an unterminated tail, the second event is still read as a line of its own.
    queue.append(second);
    QList<QString> stored;
    // drain returns how many events it handed over: the two good ones, in file order.
    QCOMPARE(queue.drain([&](const RecordEvent &e) { stored.append(e.uid); }), 2);
    QCOMPARE(stored, (QList<QString> { first.uid, second.uid }));
    // Both bad lines move to the .rejected file, the cut one now ending in a newline, and nothing
    // is left pending.
    QCOMPARE(readFile(file + QStringLiteral(".rejected")),
             QByteArray("{\"uid\": 5}\n{\"uid\":\"half\n"));
    QCOMPARE(queue.size(), 0);
}

void TestOfflineQueue::drainStopsAtTheFirstFailure()
{
    QTemporaryDir folder;
    OfflineQueue queue(folder.filePath(QStringLiteral("queue.jsonl")));
    QList<RecordEvent> events;
    for (int i = 0; i < 3; ++i) {
        events.append(makeEvent(i));
        queue.append(events.last());
    }
    int calls = 0;
    // The callback throws on its second call and the exception leaves drain; the first event is
    // gone, while the one that failed stays queued ahead of the third.
    QVERIFY_THROWS_EXCEPTION(Exception, queue.drain([&](const RecordEvent &) {
        if (++calls == 2)
            throw Exception(QStringLiteral("база занята"));
    }));
    const QList<RecordEvent> left = queue.pending();
    QCOMPARE(left.size(), 2);
    QCOMPARE(left[0].uid, events[1].uid);
    QCOMPARE(left[1].uid, events[2].uid);
}

// A tool killed between creating the queue's lock and writing its process into it.
void TestOfflineQueue::anEmptyLockLeftByAKilledToolIsTakenOver()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("queue.jsonl"));
    // An empty lock file names no process; the append still goes through and the lock is gone
    // afterwards.
    writeFile(file + QStringLiteral(".lock"), QByteArray());
    OfflineQueue queue(file);
    const RecordEvent event = makeEvent(1);
    queue.append(event);
    const QList<RecordEvent> pending = queue.pending();
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending[0].uid, event.uid);
    QVERIFY(!QFile::exists(file + QStringLiteral(".lock")));
}

QTEST_GUILESS_MAIN(TestOfflineQueue)
#include "tst_offlinequeue.moc"
