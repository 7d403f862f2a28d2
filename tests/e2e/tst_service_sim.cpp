// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "app/parcom.h"
#include "link/modbusparams.h"
#include "link/moduleimage.h"
#include "monitor/pollpanel.h"
#include "service/modpars.h"
#include "service/password.h"

#include "simwindowfixture.h"
#include "testpasswords.h"
#include "typing.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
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
    void openDialog();
    QLineEdit *edit(const char *name) const { return dialog->findChild<QLineEdit *>(name); }
    QComboBox *combo(const char *name) const { return dialog->findChild<QComboBox *>(name); }
    void click(const char *button) const { dialog->findChild<QPushButton *>(button)->click(); }
    // Reads what the virtual module holds in register `reg`, through the sim's control socket
    // rather than over the line.
    QString get(int reg) const { return fixture->sim.control(QStringLiteral("get %1").arg(reg)); }

    std::unique_ptr<SimWindowFixture> fixture;
    // Declared after the fixture, so it is destroyed first. cleanup also resets it before the
    // fixture.
    std::unique_ptr<TModPars> dialog;
};

void TestServiceSim::initTestCase()
{
    InstallTestPasswords();
}

void TestServiceSim::init()
{
    fixture = std::make_unique<SimWindowFixture>();
    QVERIFY2(fixture->start(), qPrintable(fixture->errorString()));
    // openDialog's timer relies on this global Password object, parented to the main window.
    Password = new TPassword(fixture->window.get());
    // No supervision ticks in between: the log holds only what the dialogs send.
    fixture->window->pollPanel()->cbUseHotlink()->setChecked(false);
}

void TestServiceSim::cleanup()
{
    dialog.reset();
    fixture.reset();
}

void TestServiceSim::openDialog()
{
    // The old dialog is dropped first, so a new TModPars never coexists with the previous one.
    dialog.reset();
    // The zero timer fires only once an event loop runs. If the Password dialog is visible by
    // then, the timer types the test passport password and clicks OK; otherwise it does nothing.
    QTimer::singleShot(0, Password, [] {
        if (!Password->isVisible())
            return;
        TypeText(Password->findChild<QLineEdit *>(QStringLiteral("edPass")), TestPassportPassword);
        Password->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    });
    dialog = std::make_unique<TModPars>(fixture->window.get());
    QVERIFY(ModuleImage.PassportUnlocked);
}

void TestServiceSim::readsTheServiceData()
{
    openDialog();
    // transactions(mark) then lists only what went over the line after this point, in order.
    const qsizetype mark = fixture->mark();
    click("btRead");

    QVERIFY2(fixture->boxes.shown.isEmpty(), qPrintable(fixture->boxes.texts().join('|')));
    QCOMPARE(
        fixture->sim.transactions(mark),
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
    qsizetype mark = fixture->mark();
    click("btWrite");

    QVERIFY2(fixture->boxes.shown.isEmpty(), qPrintable(fixture->boxes.texts().join('|')));
    // For 01.02.25 the word is 25<<10 = 25600, plus 2<<6 = 128, plus 0x20 = 32, plus 1, which
    // gives 25761.
    const QString dateWord = QString::number((25 << 10) | (2 << 6) | 0x20 | 1);
    // Each write to registers 1 and 2 is expected to be preceded by a write of 43690 to 1912.
    // Register 1 gets (2<<11)+281 = 4377.
    QCOMPARE(fixture->sim.transactions(mark),
             (QStringList { "W257x1=5", "W258x1=192", "W259x1=2", "W1912x1=43690",
                            QStringLiteral("W1x1=%1").arg((2 << 11) + 281), "W1912x1=43690",
                            "W2x1=" + dateWord }));
    QCOMPARE(get(257), QStringLiteral("5"));
    QCOMPARE(get(1), QString::number((2 << 11) + 281));
    QCOMPARE(get(2), dateWord);

    // Stored, not yet in force: the module still answers station 1 and shows the new value.
    click("btRead");
    QVERIFY2(fixture->boxes.shown.isEmpty(), qPrintable(fixture->boxes.texts().join('|')));
    QCOMPARE(edit("edAdress")->text(), QStringLiteral("5"));
    QCOMPARE(combo("cbAlpha")->currentText(), QStringLiteral("B"));
    QCOMPARE(edit("edManuf")->text(), QStringLiteral("01.02.25"));
    dialog.reset();

    // The module's restart puts station 5 in force; the tool, still on station 1, hears nothing.
    QCOMPARE(fixture->sim.control(QStringLiteral("restart-time 0")), QStringLiteral("ok"));
    fixture->window->findChild<QAction *>(QStringLiteral("miReset"))->trigger();
    QCOMPARE(fixture->sleeps, QList<unsigned> { 3000 });
    openDialog();
    mark = fixture->mark();
    click("btRead");
    QCOMPARE(fixture->boxes.texts(),
             QStringList { "Нет ответа!\nПорт COM1, 19200 бод, Even, адрес 1." });
    // Nothing is logged after the mark: station 1 no longer answers, and the edits stay empty.
    QVERIFY(fixture->sim.transactions(mark).isEmpty());
    QCOMPARE(edit("edAdress")->text(), QString());
    dialog.reset();

    // Only the tool's own port settings bring it back.
    {
        // The scope destroys the port dialog before the next service dialog opens.
        TParCOM port(fixture->window.get());
        port.findChild<QLineEdit *>(QStringLiteral("edAddress"))->setText(QStringLiteral("5"));
        port.findChild<QPushButton *>(QStringLiteral("btOk"))->click();
        QCOMPARE(port.result(), int(QDialog::Accepted));
    }
    QCOMPARE(ModbusParams.Station, quint8(5));
    openDialog();
    // The earlier no-answer box is cleared, so the check below sees only boxes from this read.
    fixture->boxes.shown.clear();
    click("btRead");
    QVERIFY2(fixture->boxes.shown.isEmpty(), qPrintable(fixture->boxes.texts().join('|')));
    QCOMPARE(edit("edAdress")->text(), QStringLiteral("5"));
    QCOMPARE(edit("edNumber")->text(), QStringLiteral("281"));
}

QTEST_MAIN(TestServiceSim)
#include "tst_service_sim.moc"
