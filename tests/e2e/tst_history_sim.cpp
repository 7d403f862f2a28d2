// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "link/linklibrary.h"
#include "monitor/pollpanel.h"
#include "platform/clock.h"
#include "platform/inputbox.h"
#include "records/accuracycheckdata.h"
#include "records/historywindow.h"
#include "records/recordsdatabase.h"
#include "service/accuracycheck.h"
#include "service/frmcalibrate.h"

#include "messageboxes.h"
#include "recordsbackend.h"
#include "showwindow.h"
#include "simprocess.h"
#include "tempexecutable.h"
#include "testpasswords.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

// The walk a service engineer makes with a module that has drifted, on the real link library and
// a virtual module on a pty: the accuracy check "as found" fails, the calibration wizard takes
// the input stage's error out, the check "as left" passes. The three events then stand in the
// module history, on a SQLite file and on a PostgreSQL server alike: in the history window and
// in `vk280ctl history --json` run against the same settings file.
class TestHistorySim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void driftedModuleCalibratedAndRecorded_data();
    void driftedModuleCalibratedAndRecorded();

private:
    struct ClosesOnFailure
    {
        QDialog *dialog;
        ~ClosesOnFailure()
        {
            if (dialog && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        }
    };
    void set(const QString &command) const
    {
        QCOMPARE(sim->control(command), QStringLiteral("ok"));
    }
    // Runs the check the wizard opened modally through all its points, then closes it.
    void runCheck();
    struct Run
    {
        int code = -1;
        QByteArray out;
        QByteArray err;
    };
    Run vk280ctl(const QStringList &arguments) const;

    std::unique_ptr<RecordsBackend> backend;
    std::unique_ptr<TempExecutable> exe;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<TfrmMain> window;
    QStringList prompts;
};

void TestHistorySim::initTestCase()
{
    QVERIFY(LoadLinkLibrary());
    platform::SetSleepHook([](unsigned) {});
    // A second on for each moment asked: the events keep their order in time.
    platform::SetNowHook([] {
        static int ticks = 0;
        return QDateTime(QDate(2026, 12, 6), QTime(14, 5, 0), Qt::UTC).addSecs(++ticks);
    });
    InstallTestPasswords();
    platform::SetInputBoxHook(
        [](const platform::InputBoxRequest &) { return std::optional(TestCalibrationPassword); });
}

void TestHistorySim::cleanup()
{
    window.reset();
    boxes.reset();
    sim.reset();
    exe.reset();
    backend.reset();
    qunsetenv("PGPASSFILE");
}

TestHistorySim::Run TestHistorySim::vk280ctl(const QStringList &arguments) const
{
    // Beside the window's executable, so that it reads the window's settings file.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(exe->folder() + QStringLiteral("/vk280ctl"), arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

void TestHistorySim::runCheck()
{
    auto *check = qobject_cast<TAccuracyCheck *>(QApplication::activeModalWidget());
    QVERIFY(check);
    // A failed step must not leave the dialog waiting for a click that never comes.
    const ClosesOnFailure closes { check };
    const auto button = [check](const char *name) {
        return check->findChild<QPushButton *>(name);
    };
    QTest::mouseClick(button("btStart"), Qt::LeftButton);
    for (int point = 0; point < 5; ++point) {
        QVERIFY(check->findChild<QGroupBox *>("gbPoint")->isEnabled());
        const QString prompt = check->findChild<QLabel *>("lbPrompt")->text();
        prompts.append(prompt);
        set(QStringLiteral("input ") + prompt.section(u' ', 3, 3));
        QTest::mouseClick(button("btMeasure"), Qt::LeftButton);
        QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join(u'|')));
    }
    QVERIFY(!check->findChild<QGroupBox *>("gbPoint")->isEnabled());
    QTest::mouseClick(button("btClose"), Qt::LeftButton);
}

void TestHistorySim::driftedModuleCalibratedAndRecorded_data()
{
    QTest::addColumn<bool>("postgres");
    QTest::newRow("SQLite file") << false;
    QTest::newRow("PostgreSQL server") << true;
}

void TestHistorySim::driftedModuleCalibratedAndRecorded()
{
    QFETCH(bool, postgres);
    prompts.clear();
    backend = std::make_unique<RecordsBackend>(postgres);
    QVERIFY2(backend->failure().isEmpty(), qPrintable(backend->failure()));
    const RecordsConfig config = backend->freshConfig();
    QVERIFY2(backend->failure().isEmpty(), qPrintable(backend->failure()));
    if (postgres) {
        // The team's way: the password in the user's password file, never in the settings.
        const QString pgpass = backend->folder().filePath(QStringLiteral("pgpass"));
        QFile file(pgpass);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("*:*:%1:%2:%3\n")
                       .arg(config.database, config.user, backend->password())
                       .toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        qputenv("PGPASSFILE", QFile::encodeName(pgpass));
    }

    exe = std::make_unique<TempExecutable>();
    exe->writeSettings(RecordsBackend::RecordsSection(config));
    QVERIFY(
        QFile::copy(QStringLiteral(VK280CTL_PATH), exe->folder() + QStringLiteral("/vk280ctl")));

    sim = std::make_unique<SimProcess>(exe->folder());
    QVERIFY2(sim->start(), qPrintable(sim->errorString()));
    qputenv("KALVEX_COM1", QFile::encodeName(sim->linkPath()));
    set(QStringLiteral("restart-time 0"));
    // The waits for an integration time are not slept: the data flags are held clear.
    set(QStringLiteral("set 1025 0"));
    set(QStringLiteral("set 272 100"));
    set(QStringLiteral("set 273 1"));
    // The input stage has drifted by 0.4 % and 30 µA: far beyond a tolerance of 16 µA.
    set(QStringLiteral("input-error 1.004 0.03"));

    boxes = std::make_unique<MessageBoxes>();
    window = std::make_unique<TfrmMain>();
    QVERIFY(ShowMainWindow(*window));
    window->pollPanel()->cbUseHotlink()->setChecked(false);

    bool walked = false;
    std::function<void()> walk = [&] {
        if (!frmCalibrate || !frmCalibrate->isVisible()) {
            QTimer::singleShot(0, walk);
            return;
        }
        const ClosesOnFailure closes { frmCalibrate };
        const auto button = [](const char *name) {
            return frmCalibrate->findChild<QPushButton *>(name);
        };
        QTimer::singleShot(0, this, &TestHistorySim::runCheck);
        QTest::mouseClick(button("btCheckAsFound"), Qt::LeftButton);
        QTest::mouseClick(button("btStart_Prev"), Qt::LeftButton);
        // The calibrator on the input at 1 and 20 mA, then the output looped back to it.
        for (const char *ma : { "1", "20", "1", "20", "20" }) {
            set(QStringLiteral("input ") + QLatin1String(ma));
            QTest::mouseClick(button("btClose_Next"), Qt::LeftButton);
        }
        QCOMPARE(int(frmCalibrate->Step), 6);
        QTimer::singleShot(0, this, &TestHistorySim::runCheck);
        QTest::mouseClick(button("btCheckAsLeft"), Qt::LeftButton);
        QCOMPARE(frmCalibrate->findChild<QLabel *>("lbChecks")->text(),
                 QStringLiteral("До калибровки: не годен\nПосле калибровки: годен"));
        walked = true;
        QTest::mouseClick(button("btClose_Next"), Qt::LeftButton);
    };
    QTimer::singleShot(0, walk);
    window->findChild<QAction *>(QStringLiteral("miCalib"))->trigger();
    QVERIFY(walked);
    QVERIFY(!frmCalibrate);
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join(u'|')));
    // "4 .. 20 мА" as found; the calibration leaves the input in "0 .. 20 мА".
    QCOMPARE(prompts.first(), QStringLiteral("Подайте на вход 4 мА"));
    QCOMPARE(prompts.last(), QStringLiteral("Подайте на вход 20 мА"));
    QCOMPARE(prompts.size(), 10);
    QCOMPARE(prompts[5], QStringLiteral("Подайте на вход 0 мА"));

    // The database itself: nothing waits in the queue, all three are stored.
    RecordsDatabase db(config, backend->password());
    db.open();
    const QList<RecordEvent> events = db.events();
    QCOMPARE(events.size(), 3);
    QStringList kinds;
    for (const RecordEvent &e : events) {
        kinds.append(KindName(e.kind) + u' ' + e.verdict);
        QCOMPARE(e.module.registration(), QStringLiteral("A280"));
        QCOMPARE(e.module.typeText, QStringLiteral("VK (7)280"));
    }
    // The calibration is dated when it finished, before the check after it.
    QCOMPARE(kinds, (QStringList { "check FAIL", "calibration PASS", "check PASS" }));
    QVERIFY(CheckFromJson(events[0].payload).largestDeviation()->deviationUa > 16);
    QVERIFY(qAbs(CheckFromJson(events[2].payload).largestDeviation()->deviationUa) <= 16);

    // The history window opens on the module the link reaches.
    window->findChild<QAction *>(QStringLiteral("miHistory"))->trigger();
    auto *history = window->findChild<THistoryWindow *>();
    QVERIFY(history);
    auto *modules = history->findChild<QTableWidget *>("sgModules");
    QCOMPARE(modules->rowCount(), 1);
    QCOMPARE(modules->item(0, 0)->text(), QStringLiteral("VK (7)280 № A280"));
    // Dates are the engineer's own, in local time.
    const QDate calibrated = events[1].at.toLocalTime().date();
    QCOMPARE(modules->item(0, 2)->text(), calibrated.toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(modules->item(0, 3)->text(),
             calibrated.addMonths(12).toString(QStringLiteral("dd.MM.yyyy")));
    QVERIFY(modules->item(0, 4)->text().endsWith(QStringLiteral(", годен")));
    const QAbstractItemModel *shown = history->findChild<QTableView *>("tvEvents")->model();
    QStringList rows;
    for (int row = 0; row < shown->rowCount(); ++row)
        rows.append(shown->index(row, 1).data().toString() + QStringLiteral(": ")
                    + shown->index(row, 2).data().toString());
    QCOMPARE(rows,
             (QStringList { "Проверка точности: не годен", "Калибровка: годен",
                            "Проверка точности: годен" }));

    // The command line, a process of its own, reads the same database.
    const Run all = vk280ctl({ QStringLiteral("history"), QStringLiteral("--json") });
    QVERIFY2(all.code == 0, all.err.constData());
    const QJsonArray listed
        = QJsonDocument::fromJson(all.out).object().value(QStringLiteral("modules")).toArray();
    QCOMPARE(listed.size(), 1);
    const QJsonObject module = listed[0].toObject();
    QCOMPARE(module.value(QStringLiteral("registration")).toString(), QStringLiteral("A280"));
    QCOMPARE(module.value(QStringLiteral("lastCheckVerdict")).toString(), QStringLiteral("PASS"));
    QCOMPARE(module.value(QStringLiteral("due")).toString(),
             calibrated.addMonths(12).toString(Qt::ISODate));
    QCOMPARE(module.value(QStringLiteral("events")).toInt(), 3);

    const Run one = vk280ctl(
        { QStringLiteral("history"), QStringLiteral("--json"), QStringLiteral("--module=A280") });
    QVERIFY2(one.code == 0, one.err.constData());
    const QJsonArray byModule
        = QJsonDocument::fromJson(one.out).object().value(QStringLiteral("events")).toArray();
    QStringList listedKinds;
    for (const QJsonValue &e : byModule) {
        const QJsonObject o = e.toObject();
        listedKinds.append(o.value(QStringLiteral("event")).toString() + u' '
                           + o.value(QStringLiteral("verdict")).toString());
    }
    QCOMPARE(listedKinds, kinds);
    QCOMPARE(byModule.last().toObject().value(QStringLiteral("id")).toInteger(), events.last().id);
}

QTEST_MAIN(TestHistorySim)
#include "tst_history_sim.moc"
