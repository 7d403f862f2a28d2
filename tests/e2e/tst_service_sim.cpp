// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "app/parcom.h"
#include "link/linklibrary.h"
#include "link/modbusparams.h"
#include "link/moduleimage.h"
#include "monitor/pollpanel.h"
#include "platform/clock.h"
#include "service/modpars.h"
#include "service/password.h"

#include "messageboxes.h"
#include "showwindow.h"
#include "simprocess.h"
#include "tempexecutable.h"
#include "testpasswords.h"
#include "typing.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The service parameters dialog over the real link library and a virtual module on a pty. The
// sim's log tells what went over the line, its control socket what the module holds.
class TestServiceSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readsTheServiceData();
    void newStationTakesEffectAfterTheModulesRestart();

private:
    // The log lines since `from` as "R257x1" / "W257x1=5" words.
    void openDialog();
    QLineEdit *edit(const char *name) const { return dialog->findChild<QLineEdit *>(name); }
    QComboBox *combo(const char *name) const { return dialog->findChild<QComboBox *>(name); }
    void click(const char *button) const { dialog->findChild<QPushButton *>(button)->click(); }
    QString get(int reg) const { return sim->control(QStringLiteral("get %1").arg(reg)); }

    QTemporaryDir dir;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<TempExecutable> exe;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<TfrmMain> window;
    std::unique_ptr<TModPars> dialog;
    QList<unsigned> sleeps;
};

void TestServiceSim::initTestCase()
{
    QVERIFY(LoadLinkLibrary());
    platform::SetSleepHook([this](unsigned ms) { sleeps.append(ms); });
    InstallTestPasswords();
}

void TestServiceSim::init()
{
    sim = std::make_unique<SimProcess>(dir.path());
    QVERIFY2(sim->start(), qPrintable(sim->errorString()));
    qputenv("KALVEX_COM1", QFile::encodeName(sim->linkPath()));
    exe = std::make_unique<TempExecutable>();
    boxes = std::make_unique<MessageBoxes>();
    sleeps.clear();
    ModuleImage = TModuleImage {};
    window = std::make_unique<TfrmMain>();
    Password = new TPassword(window.get());
    QVERIFY(ShowMainWindow(*window));
    // No supervision ticks in between: the log holds only what the dialogs send.
    window->pollPanel()->cbUseHotlink()->setChecked(false);
}

void TestServiceSim::cleanup()
{
    dialog.reset();
    window.reset();
    boxes.reset();
    exe.reset();
    sim.reset();
}

void TestServiceSim::openDialog()
{
    dialog.reset();
    QTimer::singleShot(0, Password, [] {
        if (!Password->isVisible())
            return;
        TypeText(Password->findChild<QLineEdit *>(QStringLiteral("edPass")), TestPassportPassword);
        Password->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    });
    dialog = std::make_unique<TModPars>(window.get());
    QVERIFY(ModuleImage.PassportUnlocked);
}

void TestServiceSim::readsTheServiceData()
{
    openDialog();
    const qsizetype mark = sim->logLines().size();
    click("btRead");

    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
    QCOMPARE(
        sim->transactions(mark),
        (QStringList { "R257x1", "R258x1", "R259x1", "R0x1", "R3x1", "R1x1", "R2x1", "R256x1" }));
    QCOMPARE(edit("edAdress")->text(), QStringLiteral("1"));
    QCOMPARE(combo("cbSpeed")->currentText(), QStringLiteral("19200"));
    QCOMPARE(combo("cbParity")->currentText(), QStringLiteral("Even"));
    QCOMPARE(edit("edName")->text(), QStringLiteral("VK (7)280"));
    QCOMPARE(combo("cbAlpha")->currentText(), QStringLiteral("A"));
    QCOMPARE(edit("edNumber")->text(), QStringLiteral("280"));
    QCOMPARE(edit("edVer")->text(), QStringLiteral("01.02"));
    QCOMPARE(edit("edManuf")->text(), QStringLiteral("15.03.24"));
    QCOMPARE(edit("edCalibDate")->text(), QStringLiteral("20.03.24"));
}

void TestServiceSim::newStationTakesEffectAfterTheModulesRestart()
{
    openDialog();
    click("btRead");
    edit("edAdress")->setText(QStringLiteral("5"));
    combo("cbAlpha")->setCurrentIndex(combo("cbAlpha")->findText(QStringLiteral("B")));
    edit("edNumber")->setText(QStringLiteral("281"));
    edit("edManuf")->setText(QStringLiteral("01.02.25"));
    qsizetype mark = sim->logLines().size();
    click("btWrite");

    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
    const QString dateWord = QString::number((25 << 10) | (2 << 6) | 0x20 | 1);
    QCOMPARE(sim->transactions(mark),
             (QStringList { "W257x1=5", "W258x1=192", "W259x1=2", "W1912x1=43690",
                            QStringLiteral("W1x1=%1").arg((2 << 11) + 281), "W1912x1=43690",
                            "W2x1=" + dateWord }));
    QCOMPARE(get(257), QStringLiteral("5"));
    QCOMPARE(get(1), QString::number((2 << 11) + 281));
    QCOMPARE(get(2), dateWord);

    // Stored, not yet in force: the module still answers station 1 and shows the new value.
    click("btRead");
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
    QCOMPARE(edit("edAdress")->text(), QStringLiteral("5"));
    QCOMPARE(combo("cbAlpha")->currentText(), QStringLiteral("B"));
    QCOMPARE(edit("edManuf")->text(), QStringLiteral("01.02.25"));
    dialog.reset();

    // The module's restart puts station 5 in force; the tool, still on station 1, hears nothing.
    QCOMPARE(sim->control(QStringLiteral("restart-time 0")), QStringLiteral("ok"));
    window->findChild<QAction *>(QStringLiteral("miReset"))->trigger();
    QCOMPARE(sleeps, QList<unsigned> { 3000 });
    openDialog();
    mark = sim->logLines().size();
    click("btRead");
    QCOMPARE(boxes->texts(), QStringList { "Нет ответа!\nПорт COM1, 19200 бод, Even, адрес 1." });
    QVERIFY(sim->transactions(mark).isEmpty());
    QCOMPARE(edit("edAdress")->text(), QString());
    dialog.reset();

    // Only the tool's own port settings bring it back.
    {
        TParCOM port(window.get());
        port.findChild<QLineEdit *>(QStringLiteral("edAddress"))->setText(QStringLiteral("5"));
        port.findChild<QPushButton *>(QStringLiteral("btOk"))->click();
        QCOMPARE(port.result(), int(QDialog::Accepted));
    }
    QCOMPARE(ModbusParams.Station, quint8(5));
    openDialog();
    boxes->shown.clear();
    click("btRead");
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
    QCOMPARE(edit("edAdress")->text(), QStringLiteral("5"));
    QCOMPARE(edit("edNumber")->text(), QStringLiteral("281"));
}

QTEST_MAIN(TestServiceSim)
#include "tst_service_sim.moc"
