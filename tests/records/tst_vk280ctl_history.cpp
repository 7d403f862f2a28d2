// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/accuracycheckdata.h"
#include "records/recordsdatabase.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// vk280ctl's history and certificate commands on the history the window keeps in the user's
// data folder (here the test's own).
class TestVk280ctlHistory : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before every other test function. Each later test reads the history written here.
    void initTestCase();
    void listsModulesAsJson();
    void listsOneModulesEvents_data();
    void listsOneModulesEvents();
    void printsACertificate();
    void refusals_data();
    void refusals();

private:
    // What one vk280ctl run left behind: the exit code and everything it wrote to stdout and
    // stderr.
    struct Run
    {
        // -1 when run() stops waiting, with err holding the reason.
        int code;
        QByteArray out;
        QByteArray err;
    };
    Run run(const QStringList &arguments);

    // The folder that holds both the database file and vk280ctl's XDG data home. It lives as long
    // as the test object, so every test function sees the same history.
    QTemporaryDir data;
    // Id that the database gave the check event in initTestCase. It stays 0 until then.
    qint64 checkId = 0;
};

// Each call starts a fresh vk280ctl process. It sees the system environment, except that
// XDG_DATA_HOME points at the test's folder and QT_QPA_PLATFORM and DISPLAY are removed, so the
// tool runs with no display settings.
TestVk280ctlHistory::Run TestVk280ctlHistory::run(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    // The executable path comes from the VK280CTL macro.
    process.start(QStringLiteral(VK280CTL), arguments);
    // Waits up to 60 s. On a time-out the result carries code -1, and its err text shows up in the
    // QVERIFY2 messages.
    if (!process.waitForFinished(60000))
        return { -1, {}, "did not finish" };
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

void TestVk280ctlHistory::initTestCase()
{
    RecordsConfig config;
    // This is the path under the data folder where vk280ctl is expected to find the history once
    // XDG_DATA_HOME points there.
    config.file = data.filePath(QStringLiteral("VK280_View/history.sqlite"));
    RecordsDatabase db(config);
    db.open();
    // Module A5 gets a PASS calibration at 10:00 UTC and a FAIL check at 11:00 UTC on the same
    // day.
    ModuleIdentity a;
    a.typeCode = 18;
    a.typeText = QStringLiteral("VK (7)280");
    a.letter = QStringLiteral("A");
    a.number = 5;
    RecordEvent calibration = NewEvent(EventKind::Calibration, a);
    calibration.at = QDateTime(QDate(2026, 2, 3), QTime(10, 0), Qt::UTC);
    calibration.verdict = QStringLiteral("PASS");
    db.insert(calibration);
    RecordEvent check = NewEvent(EventKind::Check, a);
    check.at = QDateTime(QDate(2026, 2, 3), QTime(11, 0), Qt::UTC);
    check.verdict = QStringLiteral("FAIL");
    CheckResult result;
    // One evaluated point goes into the check's JSON payload. The verdict FAIL is set directly on
    // the event above, not derived from the point.
    result.points.append(EvaluatePoint(result.setup, 4, 4, { 4100 }, false));
    result.complete = true;
    check.payload = CheckToJson(result);
    checkId = db.insert(check);
    // A second module: same type as A, no letter, number 9, with just one service write event.
    ModuleIdentity b = a;
    b.letter.clear();
    b.number = 9;
    db.insert(NewEvent(EventKind::ServiceWrite, b));
}

void TestVk280ctlHistory::listsModulesAsJson()
{
    const Run r = run({ QStringLiteral("history"), QStringLiteral("--json") });
    QVERIFY2(r.code == 0, r.err.constData());
    const QJsonArray modules
        = QJsonDocument::fromJson(r.out).object().value(QStringLiteral("modules")).toArray();
    // The letterless module comes first in the list and A5 second, as the indices below expect.
    QCOMPARE(modules.size(), 2);
    const QJsonObject a = modules[1].toObject();
    QCOMPARE(a.value(QStringLiteral("registration")).toString(), QStringLiteral("A5"));
    QCOMPARE(a.value(QStringLiteral("lastCheckVerdict")).toString(), QStringLiteral("FAIL"));
    // Module A5's due date is expected one year after its events of 2026-02-03.
    QCOMPARE(a.value(QStringLiteral("due")).toString(), QStringLiteral("2027-02-03"));
    // Counts the calibration and the check.
    QCOMPARE(a.value(QStringLiteral("events")).toInt(), 2);
    // The second module has only a service write, so it has no due date and the JSON holds null.
    QVERIFY(modules[0].toObject().value(QStringLiteral("due")).isNull());
}

void TestVk280ctlHistory::listsOneModulesEvents_data()
{
    QTest::addColumn<QStringList>("module");
    // Both spellings of --module, including lower-case "a5" as a single word, must select the same
    // module.
    QTest::newRow("letter and number apart") << QStringList { "--module", "A", "5" };
    QTest::newRow("as one word") << QStringList { "--module=a5" };
}

void TestVk280ctlHistory::listsOneModulesEvents()
{
    QFETCH(QStringList, module);
    const Run r = run(QStringList { "history", "--json" } + module);
    QVERIFY2(r.code == 0, r.err.constData());
    const QJsonArray events
        = QJsonDocument::fromJson(r.out).object().value(QStringLiteral("events")).toArray();
    // Events come in time order: the 10:00 calibration first, then the 11:00 check, which carries
    // checkId.
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[0].toObject().value(QStringLiteral("event")).toString(),
             QStringLiteral("calibration"));
    QCOMPARE(events[1].toObject().value(QStringLiteral("id")).toInteger(), checkId);
    QCOMPARE(events[1].toObject().value(QStringLiteral("verdict")).toString(),
             QStringLiteral("FAIL"));
}

void TestVk280ctlHistory::printsACertificate()
{
    // The output file has a non-ASCII name, so the path must reach the written file unchanged.
    const QString path = data.filePath(QStringLiteral("протокол.pdf"));
    const Run r = run(
        { QStringLiteral("certificate"), QString::number(checkId), QStringLiteral("--pdf"), path });
    QVERIFY2(r.code == 0, r.err.constData());
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Every PDF file begins with the bytes "%PDF-".
    QVERIFY(pdf.read(5) == "%PDF-");
}

// These rows expect exit code 2 for an unknown module, a missing record or a missing --pdf, and 1
// when the file cannot be created. Each message only has to appear somewhere in stderr.
void TestVk280ctlHistory::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown module") << QStringList { "history", "--module", "X", "99" } << 2
                                    << "Модуль № X99 в истории не найден";
    QTest::newRow("no such record") << QStringList { "certificate", "999", "--pdf", "x.pdf" } << 2
                                    << "Записи 999 в истории нет";
    QTest::newRow("no file") << QStringList { "certificate", "1" } << 2 << "нужен --pdf";
    QTest::newRow("unwritable file")
        << QStringList { "certificate", "1", "--pdf", "/nonexistent/folder/x.pdf" } << 1
        << "Не удалось создать файл";
}

void TestVk280ctlHistory::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    const Run r = run(arguments);
    QCOMPARE(r.code, code);
    // Compares text after decoding stderr as UTF-8, because the expected messages are Cyrillic.
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
}

QTEST_GUILESS_MAIN(TestVk280ctlHistory)
#include "tst_vk280ctl_history.moc"
