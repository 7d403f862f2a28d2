// SPDX-License-Identifier: GPL-3.0-or-later
// "Поиск модулей" against two in-process modules on one line: what the table shows, how a
// scan is stopped, and that "Использовать" puts a module in force as the port dialog's OK does.
#include "app/frmmain.h"
#include "app/portchange.h"
#include "diagnostics/busscan/busscan.h"
#include "link/modbusparams.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "tempexecutable.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

// Qt Test case for the bus scan dialog (TBusScan), owned by the main window and run against the
// module fixture; init leaves each test with the dialog shown and active and with the fixture's
// log cleared.
class TestBusScanDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everySettingFindsBothModules();
    void useWritesTheSettingsLikeThePortDialog();
    void stoppedWhileScanning_data();
    void stoppedWhileScanning();

private:
    // Finds a child of the dialog by object name and type; findChild gives null when there is
    // none, so this suits only names the dialog's form holds.
    template<typename T> T *control(const char *name)
    {
        return dialog->findChild<T *>(QLatin1String(name));
    }
    // The text of the main window's status panel, where the port state appears once
    // ChangePortSettings reports it through ShowPortState.
    QString portLine() const
    {
        return window->findChild<QLabel *>(QStringLiteral("StatusPanel"))->text();
    }
    // Collects the text of every column of row r of the found-modules table; a missing cell item
    // would be dereferenced, so it suits only rows the scan has filled.
    QStringList row(int r)
    {
        QStringList texts;
        const QTableWidget *table = control<QTableWidget>("sgModules");
        for (int c = 0; c < table->columnCount(); ++c)
            texts << table->item(r, c)->text();
        return texts;
    }
    // Ticking "all settings" before Start makes the scan try each setting, not just the one in
    // force; the tests read its results right after the click, so the scan has ended by the time
    // the click returns.
    void scanEverySetting()
    {
        control<QCheckBox>("chbAllSettings")->setChecked(true);
        QTest::mouseClick(control<QPushButton>("btStart"), Qt::LeftButton);
    }

    // Created in this order in init and reset in reverse in cleanup, so the dialog goes before the
    // window it is given as parent, and the fixtures outlive both.
    std::unique_ptr<TempExecutable> exe;
    std::unique_ptr<ModuleFixture> module;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<TfrmMain> window;
    std::unique_ptr<TBusScan> dialog;
};

void TestBusScanDialog::init()
{
    exe = std::make_unique<TempExecutable>();
    module = std::make_unique<ModuleFixture>();
    boxes = std::make_unique<MessageBoxes>();
    // A second module on the line: station 17, 9600 baud, odd parity, number B77.
    module->link.addModule().loadNonVolatile(
        { { 257, 17 }, { 258, 96 }, { 259, 1 }, { 1, 2 * 2048 + 77 } });
    // The settings file starts with a comment line and a port name only; the Use test checks that
    // the comment line survives and that baud, parity and address are added after it.
    exe->writeSettings("; kept\n[Port]\nName=COM1\n");
    window = std::make_unique<TfrmMain>();
    dialog = std::make_unique<TBusScan>(window.get());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // Drops the traffic of the window's start-up, so each test sees only what the scan sends.
    module->clear();
}

void TestBusScanDialog::cleanup()
{
    dialog.reset();
    window.reset();
    boxes.reset();
    module.reset();
    exe.reset();
}

void TestBusScanDialog::everySettingFindsBothModules()
{
    scanEverySetting();

    // Finding modules raises no message box; the results go only to the table and the status
    // label.
    QVERIFY(boxes->shown.isEmpty());
    QCOMPARE(control<QTableWidget>("sgModules")->rowCount(), 2);
    // In station order, whichever setting found a module first.
    QCOMPARE(row(0), (QStringList { "1", "19200", "Even", "VK (7)280", "A280" }));
    QCOMPARE(row(1), (QStringList { "17", "9600", "Odd", "VK (7)280", "B77" }));
    QCOMPARE(control<QLabel>("lbStatus")->text(), QStringLiteral("Найдено модулей: 2"));
    QVERIFY(control<QPushButton>("btUse")->isEnabled());
    // Nothing is in force but what was: the port in force is open again as it was.
    QCOMPARE(ModbusParams.Baud, 19200);
    // The last call to the link sets the timeout back to 500 after the probes.
    QCOMPARE(module->link.calls().back().timeout, 500);
    QVERIFY(dialog->portInForceOpen());
}

void TestBusScanDialog::useWritesTheSettingsLikeThePortDialog()
{
    scanEverySetting();
    // Row 1 is the second module (station 17, 9600, odd), so each check below expects its setting
    // in force, not the first module's.
    control<QTableWidget>("sgModules")->selectRow(1);
    QTest::mouseClick(control<QPushButton>("btUse"), Qt::LeftButton);

    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    const std::optional<FoundModule> chosen = dialog->chosenModule();
    QVERIFY(chosen);
    // Cleared here so that calls().front() is the first call ChangePortSettings makes.
    module->clear();
    // The test hands the chosen setting to ChangePortSettings itself, keeping the port name, and
    // gives it a callback that updates the window's status line.
    QVERIFY(ChangePortSettings(ModbusParams.PortName, chosen->setting.baud, chosen->setting.parity,
                               chosen->station,
                               [this](bool open) { window->ShowPortState(open); }));

    QVERIFY(boxes->shown.isEmpty());
    QCOMPARE(module->link.calls().front().baud, 9600);
    QCOMPARE(module->link.calls().front().parity, quint8(1));
    QCOMPARE(module->timeouts(), QList<int> { 500 });
    QCOMPARE(ModbusParams.Station, quint8(17));
    QCOMPARE(ModbusParams.Baud, 9600);
    QCOMPARE(ModbusParams.Parity, quint8(1));
    QCOMPARE(portLine(), QStringLiteral("Открыт COM1  9600 бод Odd Адрес 17"));
    // The comment and Name lines stay as they were; Baud and Parity are added to [Port], and a new
    // [Station] section holds the address.
    QCOMPARE(exe->readSettings(),
             QByteArray("; kept\n[Port]\nName=COM1\nBaud=9600\nParity=1\n[Station]\nAddress=17\n"));
}

void TestBusScanDialog::stoppedWhileScanning_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Отмена: the dialog stays") << false;
    QTest::newRow("close box: the dialog closes after the scan") << true;
}

void TestBusScanDialog::stoppedWhileScanning()
{
    QFETCH(bool, closeBox);
    // Pressed while the first station is about to be probed.
    QTimer::singleShot(0, dialog.get(), [&] {
        if (closeBox)
            dialog->close();
        else
            QTest::mouseClick(control<QPushButton>("btCancel"), Qt::LeftButton);
    });
    scanEverySetting();

    // Nothing reached a module; the last link call is the timeout set back to 500.
    QVERIFY(module->transactions().isEmpty());
    QCOMPARE(module->link.calls().back().kind, sim::LinkCall::Kind::SetTout);
    QCOMPARE(module->link.calls().back().timeout, 500);
    QCOMPARE(dialog->isVisible(), !closeBox);
    // Whichever way it is stopped, the dialog reports Rejected with no module chosen.
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(!dialog->chosenModule());
    if (!closeBox) {
        QCOMPARE(control<QLabel>("lbStatus")->text(),
                 QStringLiteral("Поиск прерван. Найдено модулей: 0"));
        QVERIFY(!control<QPushButton>("btUse")->isEnabled());
        QVERIFY(control<QPushButton>("btStart")->isEnabled());
    }
}

QTEST_MAIN(TestBusScanDialog)
#include "tst_busscandialog.moc"
