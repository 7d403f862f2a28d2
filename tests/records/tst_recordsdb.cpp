// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordsbackend.h"

#include "records/recorder.h"
#include "records/recordsdatabase.h"
#include "records/schema.h"
#include "records/sqltext.h"

#include <QJsonArray>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QTest>

// The history database on a real SQLite file, or on a PostgreSQL server of the test's own
// (VK_RECORDS_BACKEND=postgres): the same statements must give the same answers on both.
class TestRecordsDb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void storesEventsAndSummarisesModules();
    void storesAnEventOnce();
    void migratesToTheCurrentTables_data();
    void migratesToTheCurrentTables();
    void twoCopiesWritingAtOnceLoseNothing();
    void serverPasswordFromPgpassOrAsked();
    void recorderAsksForThePasswordOncePerRun();

private:
    // One backend serves the whole test object; each test draws its own empty database from it
    // through freshConfig.
    RecordsBackend backend;
};

namespace {
ModuleIdentity module(const char *letter, quint16 number)
{
    ModuleIdentity m;
    m.typeCode = 18;
    m.typeText = QStringLiteral("VK (7)280");
    // No letter is the null text ModuleImage gives for it.
    m.letter = *letter ? QString::fromLatin1(letter) : QString();
    m.number = number;
    m.version = QStringLiteral("01.02");
    m.manufactured = QDate(2024, 3, 5);
    return m;
}

// Operator, instrument with markup, and a payload with quotes, Cyrillic text and an array let the
// read-back in storesEventsAndSummarisesModules compare every field.
RecordEvent makeEvent(EventKind kind, const ModuleIdentity &m, const QDateTime &at,
                      const QString &verdict = {})
{
    RecordEvent e = NewEvent(kind, m);
    e.at = at;
    e.verdict = verdict;
    e.operatorName = QStringLiteral("Иванов И. И.");
    e.instrument = QStringLiteral("Калибратор <b>№ 7</b>");
    e.payload = { { QStringLiteral("note"), QStringLiteral("проверено, \"точки\"") },
                  { QStringLiteral("points"), QJsonArray({ 4.0, 12.0, 20.0 }) } };
    return e;
}

QDateTime at(int day, int hour)
{
    // All times fall in May 2026, in UTC, on the given day and hour.
    return QDateTime(QDate(2026, 5, day), QTime(hour, 0), Qt::UTC);
}

QSet<QString> uids(const QList<RecordEvent> &events)
{
    QSet<QString> set;
    for (const RecordEvent &e : events)
        set.insert(e.uid);
    return set;
}
} // namespace

void TestRecordsDb::initTestCase()
{
    // A backend that could not start stops every test here and names its reason.
    QVERIFY2(backend.failure().isEmpty(), qPrintable(backend.failure()));
}

void TestRecordsDb::storesEventsAndSummarisesModules()
{
    RecordsDatabase db(backend.freshConfig(), backend.password());
    db.open();
    const ModuleIdentity a = module("A", 1);
    // aLater has a's letter and number but a newer version, so both make one module.
    ModuleIdentity aLater = a;
    aLater.version = QStringLiteral("01.03");
    const ModuleIdentity b = module("", 7);
    // Stored out of time order, as a queue written late delivers them.
    const RecordEvent calibration = makeEvent(EventKind::Calibration, aLater, at(3, 10), "PASS");
    const RecordEvent passed = makeEvent(EventKind::Check, aLater, at(3, 11), "PASS");
    const RecordEvent failed = makeEvent(EventKind::Check, a, at(1, 9), "FAIL");
    const RecordEvent write = makeEvent(EventKind::OperatingWrite, b, at(2, 8));
    db.insert(calibration);
    db.insert(passed);
    db.insert(failed);
    db.insert(write);

    const QList<ModuleSummary> modules = db.modules();
    QCOMPARE(modules.size(), 2);
    // Without a letter first, as the passport sorts them.
    QCOMPARE(modules[0].module.registration(), QStringLiteral("7"));
    QVERIFY(!modules[0].lastCalibration);
    QVERIFY(!modules[0].lastCheck);
    const ModuleSummary &s = modules[1];
    QCOMPARE(s.module.registration(), QStringLiteral("A1"));
    // The summary carries version 01.03, not the 01.02 of the event inserted last.
    QCOMPARE(s.module.version, QStringLiteral("01.03"));
    QCOMPARE(s.lastCalibration, std::optional(at(3, 10)));
    QCOMPARE(s.lastCheck, std::optional(at(3, 11)));
    QCOMPARE(s.lastCheckVerdict, QStringLiteral("PASS"));
    // Three of the four events are A1's; the operating write belongs to module 7.
    QCOMPARE(s.events, 3);

    const QList<RecordEvent> events = db.events(s.moduleId);
    QCOMPARE(events.size(), 3);
    // The module's events come in time order: day 1 at 09:00, day 3 at 10:00, day 3 at 11:00.
    QCOMPARE(events[0].uid, failed.uid);
    QCOMPARE(events[1].uid, calibration.uid);
    QCOMPARE(events[2].uid, passed.uid);
    QCOMPARE(db.events().size(), 4);

    const std::optional<RecordEvent> back = db.event(events[0].id);
    QVERIFY(back);
    QCOMPARE(back->kind, EventKind::Check);
    QCOMPARE(back->at, at(1, 9));
    // The event read back keeps the version it was recorded with, 01.02, not the module's newer
    // one.
    QCOMPARE(back->module.version, QStringLiteral("01.02"));
    QCOMPARE(back->module.manufactured, std::optional(QDate(2024, 3, 5)));
    QCOMPARE(back->operatorName, failed.operatorName);
    QCOMPARE(back->instrument, failed.instrument);
    QCOMPARE(back->verdict, QStringLiteral("FAIL"));
    QCOMPARE(back->toolVersion, failed.toolVersion);
    QCOMPARE(back->payload, failed.payload);
    // An id 1000 past the last one gives an empty optional.
    QVERIFY(!db.event(events[2].id + 1000));
}

void TestRecordsDb::storesAnEventOnce()
{
    RecordsDatabase db(backend.freshConfig(), backend.password());
    db.open();
    const RecordEvent e = makeEvent(EventKind::ServiceWrite, module("C", 3), at(4, 4));
    const qint64 first = db.insert(e);
    // Inserting the same uid again returns the first id and adds no row.
    QCOMPARE(db.insert(e), first);
    QCOMPARE(db.events().size(), 1);
}

void TestRecordsDb::migratesToTheCurrentTables_data()
{
    // `storedVersion` is the version the database is set back to: 0 means no tables at all, and
    // one above SchemaVersion must be refused.
    QTest::addColumn<int>("storedVersion");
    QTest::addColumn<bool>("opens");
    QTest::newRow("new database") << 0 << true;
    QTest::newRow("first release") << 1 << true;
    QTest::newRow("current") << SchemaVersion << true;
    QTest::newRow("newer tool") << SchemaVersion + 1 << false;
}

void TestRecordsDb::migratesToTheCurrentTables()
{
    QFETCH(int, storedVersion);
    QFETCH(bool, opens);
    const RecordsConfig config = backend.freshConfig();
    RecordsDatabase db(config, backend.password());
    db.open();
    const RecordEvent e = makeEvent(EventKind::Check, module("D", 4), at(5, 5), "PASS");
    db.insert(e);
    db.close();
    {
        // Put the database back to what an older or a newer tool left.
        RecordsDatabase raw(config, backend.password());
        // A separate connection named raw with the same driver and settings; a server takes the
        // database name, SQLite the file path.
        QSqlDatabase sql = QSqlDatabase::addDatabase(config.driver, QStringLiteral("raw"));
        sql.setDatabaseName(config.isServer() ? config.database : config.file);
        sql.setHostName(config.host);
        sql.setPort(config.port);
        sql.setUserName(config.user);
        sql.setPassword(backend.password());
        QVERIFY(sql.open());
        // Below the current version both indexes are dropped too, and opening again must still
        // succeed.
        if (storedVersion < SchemaVersion) {
            RunSql(sql, QStringLiteral("DROP INDEX events_by_module"));
            RunSql(sql, QStringLiteral("DROP INDEX events_by_kind"));
        }
        if (storedVersion == 0) {
            // Version 0 drops every table, taking the stored event with it.
            RunSql(sql, QStringLiteral("DROP TABLE events"));
            RunSql(sql, QStringLiteral("DROP TABLE modules"));
            RunSql(sql, QStringLiteral("DROP TABLE schema_version"));
        } else {
            RunSql(sql, QStringLiteral("UPDATE schema_version SET version = :v"),
                   { { "v", storedVersion } });
        }
        // The raw connection must now report exactly the version under test.
        QCOMPARE(StoredSchemaVersion(sql), storedVersion);
        sql.close();
    }
    // removeDatabase comes after the scope has ended, so no QSqlDatabase for raw is still alive
    // when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));

    RecordsDatabase again(config, backend.password());
    // A newer database must refuse to open, with a message naming the newer version, and stay
    // closed.
    if (!opens) {
        try {
            again.open();
            QFAIL("a database of a newer tool was opened");
        } catch (const Exception &error) {
            QVERIFY2(error.message().contains(QStringLiteral("более новой версией")),
                     qPrintable(error.message()));
        }
        QVERIFY(!again.isOpen());
        return;
    }
    again.open();
    const QList<RecordEvent> events = again.events();
    // Version 0 lost its event with the tables; version 1 and the current one keep it under the
    // same uid.
    QCOMPARE(events.size(), storedVersion == 0 ? 0 : 1);
    if (storedVersion > 0)
        QCOMPARE(events[0].uid, e.uid);
    // Opening again finds the tables current and changes nothing.
    again.close();
    again.open();
    again.insert(makeEvent(EventKind::Check, module("D", 4), at(6, 6), "FAIL"));
    // One more event after the second open gives 1 for a new database and 2 otherwise.
    QCOMPARE(again.events().size(), storedVersion == 0 ? 1 : 2);
}

void TestRecordsDb::twoCopiesWritingAtOnceLoseNothing()
{
    const RecordsConfig config = backend.freshConfig();
    {
        // The tables exist before the writers start; creating them at once is a case of its
        // own, not this one.
        RecordsDatabase db(config, backend.password());
        db.open();
    }
    const QString settings = backend.settingsFileFor(config);
    // Two writer processes insert 150 events each straight into the database; the password goes in
    // VK_TEST_PGPASSWORD, and the queue path is not used in db mode.
    QProcess writers[2];
    for (QProcess &writer : writers) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VK_TEST_PGPASSWORD"), backend.password());
        writer.setProcessEnvironment(env);
        writer.start(QStringLiteral(RECORDS_WRITER),
                     { settings, backend.folder().filePath(QStringLiteral("unused-queue")),
                       QStringLiteral("150"), QStringLiteral("db") });
    }
    QSet<QString> done;
    for (QProcess &writer : writers) {
        // Each writer must exit with code 0 within 60 s, otherwise its stderr becomes the failure
        // message.
        QVERIFY(writer.waitForFinished(60000));
        QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
        for (const QByteArray &line : writer.readAllStandardOutput().split('\n'))
            if (line.startsWith("done "))
                done.insert(QString::fromLatin1(line.mid(5)));
    }
    // There are 300 distinct uids and the database holds exactly those; each writer writes one
    // module, numbered from its process id.
    QCOMPARE(done.size(), 300);
    RecordsDatabase db(config, backend.password());
    db.open();
    QCOMPARE(uids(db.events()), done);
    QCOMPARE(db.modules().size(), 2);
}

void TestRecordsDb::serverPasswordFromPgpassOrAsked()
{
    if (!backend.postgres())
        QSKIP("SQLite files have no password");
    RecordsConfig config = backend.freshConfig();
    // PGPASSFILE names a file that does not exist, so no stored password is found and opening
    // without one throws PasswordNeeded.
    qputenv("PGPASSFILE", backend.folder().filePath(QStringLiteral("missing")).toLocal8Bit());
    RecordsDatabase without(config);
    QVERIFY_THROWS_EXCEPTION(PasswordNeeded, without.open());

    RecordsDatabase wrong(config, QStringLiteral("не тот"));
    // A wrong password still fails with an Exception.
    QVERIFY_THROWS_EXCEPTION(Exception, wrong.open());

    const QString pgpass = backend.folder().filePath(QStringLiteral("pgpass"));
    QFile file(pgpass);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A pgpass line has the form host:port:database:user:password; here any host and port match.
    file.write(QStringLiteral("*:*:%1:%2:%3\n")
                   .arg(config.database, config.user, backend.password())
                   .toUtf8());
    file.close();
    // The client library ignores a file that others may read.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    qputenv("PGPASSFILE", pgpass.toLocal8Bit());
    RecordsDatabase fromFile(config);
    fromFile.open();
    QVERIFY(fromFile.isOpen());
    qunsetenv("PGPASSFILE");

    RecordsDatabase asked(config, backend.password());
    // With PGPASSFILE unset, a password given directly also opens.
    asked.open();
    QVERIFY(asked.isOpen());
}

void TestRecordsDb::recorderAsksForThePasswordOncePerRun()
{
    if (!backend.postgres())
        QSKIP("SQLite files have no password");
    const RecordsConfig config = backend.freshConfig();
    // With no password file, the ask callback is the only source of a password.
    qputenv("PGPASSFILE", backend.folder().filePath(QStringLiteral("missing")).toLocal8Bit());
    QTemporaryDir folder;
    Recorder recorder(config, folder.filePath(QStringLiteral("queue")));
    QStringList asked;
    std::optional<QString> answer;
    // The callback notes each place it is asked about and answers with `answer`, which is empty at
    // first, so the ask is refused.
    recorder.setPasswordAsk([&](const QString &place) {
        asked.append(place);
        return answer;
    });
    // Refused: the event waits, and the run does not ask again.
    recorder.record(makeEvent(EventKind::Check, module("E", 5), at(7, 7), "PASS"));
    recorder.record(makeEvent(EventKind::Check, module("E", 5), at(7, 8), "PASS"));
    // Only one ask, naming the config's place, for two events; both wait in the queue.
    QCOMPARE(asked, QStringList { config.placeText() });
    QCOMPARE(recorder.waiting(), 2);

    // The next run asks once, and the password serves every later write.
    answer = backend.password();
    // A new Recorder on the same queue file stands for the next run.
    Recorder nextRun(config, folder.filePath(QStringLiteral("queue")));
    asked.clear();
    nextRun.setPasswordAsk([&](const QString &place) {
        asked.append(place);
        return answer;
    });
    nextRun.record(makeEvent(EventKind::Check, module("E", 5), at(7, 9), "FAIL"));
    // One ask opens the database, and the two queued events and the new one all reach it, 3 in
    // all.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(nextRun.waiting(), 0);
    QCOMPARE(nextRun.database().events().size(), 3);
    qunsetenv("PGPASSFILE");
}

QTEST_GUILESS_MAIN(TestRecordsDb)
#include "tst_recordsdb.moc"
