// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "link/moduleimage.h"
#include "records/recordsdatabase.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "showwindow.h"
#include "tempexecutable.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// "Считать", "Записать" and "Рестарт модуля" in the main window against the in-process module.
class TestOperatingParams : public QObject
{
    Q_OBJECT
private slots:
    // Each object is built before the window that is created after it, so the window always starts
    // against a fresh fixture and fresh message-box capture; clear() then empties the fixture's
    // record, so every test compares only the transactions its own steps cause.
    void init();
    void cleanup();
    void integrationTime_data();
    void integrationTime();
    void checksComeInOrder_data();
    void checksComeInOrder();
    void readSelectsLastItemForLargeValues();
    void writeThenRestart();
    void silentModule_data();
    void silentModule();
    void restartCommand();
    void writeIsRecordedInTheHistory_data();
    void writeIsRecordedInTheHistory();
    void startUpReadsTheParametersOnce();

private:
    template<typename T> T *control(const char *name)
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    void select(const char *group, int item);
    QString indicatorText() { return control<QLabel>("lbConnectionStatus")->text(); }

    std::unique_ptr<TempExecutable> exe;
    std::unique_ptr<ModuleFixture> module;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<TfrmMain> window;
};

void TestOperatingParams::init()
{
    exe = std::make_unique<TempExecutable>();
    module = std::make_unique<ModuleFixture>();
    boxes = std::make_unique<MessageBoxes>();
    window = std::make_unique<TfrmMain>();
    module->clear();
}

// Teardown runs in reverse order of creation, so the window goes first, while the fixture and
// message-box capture it was built against still exist.
void TestOperatingParams::cleanup()
{
    window.reset();
    boxes.reset();
    module.reset();
    exe.reset();
}

// The item is an index into the group's radio buttons in findChildren order, so callers must pass
// an index below the number of buttons in that group.
void TestOperatingParams::select(const char *group, int item)
{
    const auto buttons = control<QWidget>(group)->findChildren<QRadioButton *>();
    buttons[item]->setChecked(true);
}

void TestOperatingParams::integrationTime_data()
{
    QTest::addColumn<QString>("text");
    // Accepted texts are 10, 20, and 100 to 2000 in steps of 100; a refused row expects the range
    // message and no register access at all.
    QTest::addColumn<int>("written"); // 0: refused
    for (const char *ok : { "10", "20", "100", "1500", "2000" })
        QTest::newRow(ok) << QString::fromLatin1(ok) << QString::fromLatin1(ok).toInt();
    // The "$" prefix marks hexadecimal, so "$64" is read as 0x64 = 100 and written as 100.
    QTest::newRow("$64") << "$64" << 100;
    // 11, 30 and 90 are not allowed values, 150 is off the 100 step, and 2001 and 2100 exceed
    // 2000; an empty text gets the row name "empty".
    for (const char *bad : { "0", "11", "30", "90", "150", "2001", "2100", "", "-100" })
        QTest::newRow(bad[0] ? bad : "empty") << QString::fromLatin1(bad) << 0;
}

void TestOperatingParams::integrationTime()
{
    QFETCH(QString, text);
    QFETCH(int, written);
    // Both modes are valid, so the integration time alone decides whether the write goes ahead.
    select("rgInputMode", 1);
    select("rgOutputMode", 2);
    control<QLineEdit>("edIntegTime")->setText(text);
    QTest::mouseClick(control<QPushButton>("btWrite"), Qt::LeftButton);

    if (written == 0) {
        QCOMPARE(boxes->texts(),
                 QStringList { "Величина времени интегрирования должна составлять: 10 мс, 20мс, от "
                               "100 до 2000 мс с шагом 100 мс." });
        QVERIFY(module->transactions().isEmpty());
        return;
    }
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
    // Between the write and the restart the module's passport names it for the history.
    QCOMPARE(module->transactions(),
             (QStringList { "W272x3", "R0x1", "R3x1", "R1x1", "R2x1", "W1911x1" }));
    const auto calls = module->link.invokes();
    // The first invoke is the block write: time, input item 1 and output item 2 in register order;
    // the last is the restart value.
    QCOMPARE(calls.front().values, (std::vector<uint16_t> { uint16_t(written), 1, 2 }));
    QCOMPARE(calls.back().values, std::vector<uint16_t> { 0xAAAA });
}

// Both rows also carry an invalid time, 15, yet the mode message is the one shown, so the mode
// checks run before the time check and the input mode is checked before the output mode.
void TestOperatingParams::checksComeInOrder_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("output");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing selected, bad time") << -1 << -1 << "15"
                                                << "Не задан режим входа!";
    QTest::newRow("no output, bad time") << 0 << -1 << "15"
                                         << "Не задан режим выхода!";
}

void TestOperatingParams::checksComeInOrder()
{
    QFETCH(int, input);
    QFETCH(int, output);
    QFETCH(QString, time);
    if (input >= 0)
        select("rgInputMode", input);
    if (output >= 0)
        select("rgOutputMode", output);
    control<QLineEdit>("edIntegTime")->setText(time);
    QTest::mouseClick(control<QPushButton>("btWrite"), Qt::LeftButton);
    QTEST(boxes->texts().join('|'), "message");
    QVERIFY(module->transactions().isEmpty());
    // The refused write leaves the image's integration time at its starting 0, so nothing was
    // stored locally either.
    QCOMPARE(ModuleImage.integrationTime, quint16(0));
}

// Register 272 holds the time, 273 the input mode and 274 the output mode. An output mode of 7 has
// no button of its own, so the last item, "off", is checked while the image keeps the raw 7.
void TestOperatingParams::readSelectsLastItemForLargeValues()
{
    module->poke(272, 700);
    module->poke(273, 2);
    module->poke(274, 7);
    QTest::mouseClick(control<QPushButton>("btRead"), Qt::LeftButton);
    QVERIFY(boxes->shown.isEmpty());
    QCOMPARE(control<QLineEdit>("edIntegTime")->text(), QStringLiteral("700"));
    QVERIFY(control<QRadioButton>("rbInput4_20")->isChecked());
    QVERIFY(control<QRadioButton>("rbOutputOff")->isChecked());
    QCOMPARE(ModuleImage.outputMode, quint16(7));
    // A successful read also sets the connection indicator to present.
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));
}

void TestOperatingParams::writeThenRestart()
{
    select("rgInputMode", 0);
    select("rgOutputMode", 1);
    control<QLineEdit>("edIntegTime")->setText(QStringLiteral("200"));
    QTest::mouseClick(control<QPushButton>("btWrite"), Qt::LeftButton);

    QVERIFY(boxes->shown.isEmpty());
    QCOMPARE(module->transactions(),
             (QStringList { "W272x3", "R0x1", "R3x1", "R1x1", "R2x1", "W1911x1" }));
    // After the restart command the window waits 3000 ms once, and the indicator shows the link as
    // absent.
    QCOMPARE(module->sleeps, QList<unsigned> { 3000 });
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));
    // The module has come back with the new parameters in force.
    QCOMPARE(module->module().peek(272), std::optional<uint16_t>(200));
    QCOMPARE(module->module().peek(274), std::optional<uint16_t>(1));
}

void TestOperatingParams::silentModule_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    // The message names the action, the cause and the port settings, one per line.
    QTest::newRow("Записать") << "btWrite"
                              << "Записать параметры модуля не удалось!\nПричина: Нет "
                                 "ответа!\nПорт COM1, 19200 бод, Even, адрес 1.";
    QTest::newRow("Считать") << "btRead"
                             << "Считать параметры модуля не удалось!\nПричина: Нет ответа!\nПорт "
                                "COM1, 19200 бод, Even, адрес 1.";
}

void TestOperatingParams::silentModule()
{
    QFETCH(QString, button);
    select("rgInputMode", 0);
    select("rgOutputMode", 0);
    control<QLineEdit>("edIntegTime")->setText(QStringLiteral("100"));
    module->command("silence on");
    QTest::mouseClick(window->findChild<QPushButton *>(button), Qt::LeftButton);

    QTEST(boxes->texts().join('|'), "message");
    // Three attempts at the first access, then it gives up, so neither the restart command nor the
    // wait follows.
    QCOMPARE(module->transactions().size(), 3); // three tries, no restart command
    QVERIFY(module->sleeps.isEmpty());
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));
}

void TestOperatingParams::restartCommand()
{
    // The menu action alone sends only the restart command, then waits 3000 ms.
    window->findChild<QAction *>(QStringLiteral("miReset"))->trigger();
    QVERIFY(boxes->shown.isEmpty());
    QCOMPARE(module->transactions(), QStringList { "W1911x1" });
    QCOMPARE(module->sleeps, QList<unsigned> { 3000 });

    module->clear();
    module->command("silence on");
    window->findChild<QAction *>(QStringLiteral("miReset"))->trigger();
    // A failed restart shows the cause and port without an action prefix, and no wait follows.
    QCOMPARE(boxes->texts(), QStringList { "Нет ответа!\nПорт COM1, 19200 бод, Even, адрес 1." });
    QVERIFY(module->sleeps.isEmpty());
}

void TestOperatingParams::writeIsRecordedInTheHistory_data()
{
    // What the module does: "answers", "silent" from the start, or "silent after the write".
    QTest::addColumn<QString>("behaviour");
    // The registration the record names; empty when nothing is recorded.
    QTest::addColumn<QString>("registration");
    QTest::addColumn<QString>("type");
    QTest::newRow("written") << "answers"
                             << "B77"
                             << "VK (7)280";
    // With a silent module the write fails before anything is stored, so the history stays empty.
    QTest::newRow("module silent") << "silent" << QString() << QString();
    QTest::newRow("passport unreadable after the write") << "silent after the write"
                                                         << "?"
                                                         << "Модуль не опознан";
}

void TestOperatingParams::writeIsRecordedInTheHistory()
{
    QFETCH(QString, behaviour);
    QFETCH(QString, registration);
    QFETCH(QString, type);
    // The image still names the module read before; the one on the line now is B77.
    ModuleImage.numberLetter = 'A';
    ModuleImage.moduleNumber = 5;
    module->poke(1, 0x1000 + 77);
    select("rgInputMode", 1);
    select("rgOutputMode", 2);
    control<QLineEdit>("edIntegTime")->setText(QStringLiteral("300"));
    if (behaviour == u"silent") {
        module->command("silence on");
    } else if (behaviour == u"silent after the write") {
        // The write is acknowledged; then nothing answers, the restart included.
        module->link.failNext(1, 0);
        module->link.failNext(20, 14);
    }
    QTest::mouseClick(control<QPushButton>("btWrite"), Qt::LeftButton);

    // A fresh database handle on the default file reads back what the write stored.
    RecordsConfig config;
    config.file = DefaultRecordsFile();
    RecordsDatabase history(config);
    history.open();
    const QList<RecordEvent> events = history.events();
    // Exactly one event when a write succeeded, none otherwise.
    QCOMPARE(events.size(), registration.isEmpty() ? 0 : 1);
    if (registration.isEmpty())
        return;
    QCOMPARE(events[0].kind, EventKind::OperatingWrite);
    QCOMPARE(events[0].module.registration(), registration);
    QCOMPARE(events[0].module.typeText, type);
    // The module is known only when its passport was read; after a failed passport read it is
    // recorded as "?" and not identified.
    QCOMPARE(events[0].module.known(), behaviour == u"answers");
    QCOMPARE(events[0].payload.value(QStringLiteral("integrationTime")).toInt(), 300);
    QCOMPARE(events[0].payload.value(QStringLiteral("inputMode")).toInt(), 1);
    QCOMPARE(events[0].payload.value(QStringLiteral("outputMode")).toInt(), 2);
    QCOMPARE(events[0].payload.value(QStringLiteral("port")).toString(), QStringLiteral("COM1"));
    QCOMPARE(events[0].payload.value(QStringLiteral("station")).toInt(), 1);
    // Not the module the image named before, nor the passport's own number 0.
    const QList<ModuleSummary> modules = history.modules();
    // Only one module is listed, so no entry was made for the image's old module or for passport
    // number 0.
    QCOMPARE(modules.size(), 1);
    QCOMPARE(modules[0].module.registration(), registration);
}

void TestOperatingParams::startUpReadsTheParametersOnce()
{
    // Register 272 is set before the window is shown, so the integration time field shows what the
    // start-up read found.
    module->poke(272, 1500);
    QVERIFY(ShowMainWindow(*window));
    // Showing the window reads the three parameter registers first and exactly once, even if show
    // triggers other handlers.
    QCOMPARE(module->transactions().first(), QStringLiteral("R272x3"));
    QCOMPARE(module->transactions().count(QStringLiteral("R272x3")), 1);
    QCOMPARE(control<QLineEdit>("edIntegTime")->text(), QStringLiteral("1500"));
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));
    QVERIFY(boxes->shown.isEmpty());
}

QTEST_MAIN(TestOperatingParams)
#include "tst_operatingparams.moc"
