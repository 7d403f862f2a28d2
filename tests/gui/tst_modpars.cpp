// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "link/linkstate.h"
#include "link/modbusparams.h"
#include "link/moduleimage.h"
#include "monitor/pollpanel.h"
#include "platform/clock.h"
#include "records/recordsink.h"
#include "service/modpars.h"
#include "service/password.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "tempexecutable.h"
#include "testpasswords.h"
#include "typing.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

// The service parameters dialog against the in-process module, with the test's own password.
class TestModPars : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsBlankWithTheFocusOnTheAddress();
    void withoutPasswordWritesOnlyTheLinkSettings();
    void writeIsRecorded_data();
    void writeIsRecorded();
    void withPasswordWritesSevenTransactions_data();
    void withPasswordWritesSevenTransactions();
    void passwordAskedUntilAccepted();
    void readOrderAndLockedFieldsShowValues();
    void readShowsTheModule_data();
    void readShowsTheModule();
    void undecodableDatesOnRead_data();
    void undecodableDatesOnRead();
    void readFailureChangesNothing();
    void writeRefused_data();
    void writeRefused();
    void defaults_data();
    void defaults();
    void alphaPreset_data();
    void alphaPreset();
    void manufactureDateNeedsItsYear();
    void untouchedBlankDateLetsTheFocusGo();
    void displayOnlyFieldsReadWell_data();
    void displayOnlyFieldsReadWell();
    void refusedDateExitCancelsTheClick_data();
    void refusedDateExitCancelsTheClick();
    void escapeAsksWhenAFieldChanged_data();
    void escapeAsksWhenAFieldChanged();
    void linkFailureMidwayKeepsEarlierWrites();
    void enterInAFieldWrites();
    void numberTakesDigitsOnly();
    void menuOpensItWithTimersSuspended();

private:
    // Tells the queued handler in openDialog whether to type the test password and press OK, or
    // press Cancel.
    enum class Answer { Accept, Refuse };
    // Looks a child up by object name and type; findChild gives null when no child matches both,
    // so a misspelt name fails at the first use.
    template<typename T> T *control(const char *name)
    {
        return dialog->findChild<T *>(QLatin1String(name));
    }
    QLineEdit *edit(const char *name) { return control<QLineEdit>(name); }
    QComboBox *combo(const char *name) { return control<QComboBox>(name); }
    // Creates the dialog; `answer` is given to the password dialog should it be shown.
    void openDialog(Answer answer);
    void showDialog();
    void click(const char *button)
    {
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
    }
    void fillLinkSettings(const QString &address, const QString &speed, const QString &parity);
    // Text of a control by name, whichever of the two kinds it is, for data-driven rows that name
    // the control.
    QString shown(const QString &name);

    // A fresh fixture, message-box recorder, password dialog and tested dialog are made for each
    // test function and row by init and openDialog.
    std::unique_ptr<ModuleFixture> module;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<TPassword> password;
    std::unique_ptr<TModPars> dialog;
    // Counts only the times the queued handler found the password dialog visible, that is, the
    // times it was really asked.
    int passwordShowings = 0;
};

void TestModPars::initTestCase()
{
    InstallTestPasswords();
}

// The global Password is pointed at this row's dialog, so the handler queued in openDialog
// inspects and answers the same object the global names.
void TestModPars::init()
{
    module = std::make_unique<ModuleFixture>();
    boxes = std::make_unique<MessageBoxes>();
    password = std::make_unique<TPassword>();
    Password = password.get();
    passwordShowings = 0;
}

// Clears the today hook that defaults sets, so later rows use the real date; the tested dialog is
// destroyed before the password dialog, recorder and fixture made with it.
void TestModPars::cleanup()
{
    platform::SetTodayHook({});
    dialog.reset();
    password.reset();
    boxes.reset();
    module.reset();
}

// Any previous dialog goes first, so each call builds a new one.
void TestModPars::openDialog(Answer answer)
{
    dialog.reset();
    // The answer is queued before construction because the constructor shows the password dialog
    // modally and only returns once it is answered: passwordShowings is already 1 when openDialog
    // returns in withoutPasswordWritesOnlyTheLinkSettings. If the constructor asks nothing, for
    // instance once the passport is unlocked, the handler finds the dialog hidden and does
    // nothing. The password object is the timer's context, so the call is dropped should it be
    // destroyed first.
    QTimer::singleShot(0, password.get(), [this, answer] {
        if (!password->isVisible())
            return;
        ++passwordShowings;
        auto *field = password->findChild<QLineEdit *>(QStringLiteral("edPass"));
        // Emptied first, so text left from an earlier asking cannot prefix the typed password.
        field->clear();
        if (answer == Answer::Accept) {
            TypeText(field, TestPassportPassword);
            password->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
        } else {
            password->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        }
    });
    dialog = std::make_unique<TModPars>();
    // Runs after construction, so the transactions the tests compare start with the dialog already
    // built.
    module->clear();
}

// Only tests that check focus or type keys call this; the others work on the hidden dialog.
void TestModPars::showDialog()
{
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
}

// findText gives -1 for text that is not in the list, so an empty speed or parity leaves that
// combo with no selection, as the refusal rows need.
void TestModPars::fillLinkSettings(const QString &address, const QString &speed,
                                   const QString &parity)
{
    edit("edAdress")->setText(address);
    combo("cbSpeed")->setCurrentIndex(combo("cbSpeed")->findText(speed));
    combo("cbParity")->setCurrentIndex(combo("cbParity")->findText(parity));
}

// A combo gives its current text and anything else is taken as a line edit, whose display text
// includes the blanks of an input mask, such as "  .  .  " for an empty date.
QString TestModPars::shown(const QString &name)
{
    QWidget *widget = dialog->findChild<QWidget *>(name);
    if (auto *box = qobject_cast<QComboBox *>(widget))
        return box->currentText();
    // Any other kind of widget makes the cast null.
    return qobject_cast<QLineEdit *>(widget)->displayText();
}

void TestModPars::startsBlankWithTheFocusOnTheAddress()
{
    openDialog(Answer::Accept);
    showDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Служебные параметры модуля"));
    QVERIFY(edit("edAdress")->hasFocus());
    // Three blanks, one per place of the address mask; text() of the same field is empty, as
    // readFailureChangesNothing shows.
    QCOMPARE(edit("edAdress")->displayText(), QStringLiteral("   "));
    QCOMPARE(combo("cbSpeed")->currentIndex(), -1);
    QCOMPARE(combo("cbParity")->currentIndex(), -1);
    // One item per Latin capital letter.
    QCOMPARE(combo("cbAlpha")->count(), 26);
    QCOMPARE(combo("cbAlpha")->currentText(), QStringLiteral("A")); // from the default Alpha
    QCOMPARE(edit("edNumber")->text(), QStringLiteral("0000"));
    QCOMPARE(edit("edManuf")->displayText(), QStringLiteral("  .  .  "));
    QCOMPARE(edit("edCalibDate")->displayText(), QStringLiteral("  .  .  "));
    QVERIFY(edit("edNumber")->isEnabled() && edit("edManuf")->isEnabled());
    QVERIFY(!edit("edName")->isEnabled() && edit("edName")->isReadOnly());
    QVERIFY(!edit("edVer")->isEnabled() && !edit("edCalibDate")->isEnabled());
    // The three fields are disabled even with the password, yet keep a light grey ground and black
    // text.
    for (const char *name : { "edName", "edVer", "edCalibDate" }) {
        const QPalette palette = edit(name)->palette();
        QCOMPARE(palette.color(QPalette::Disabled, QPalette::Base), QColor(192, 192, 192));
        // Readable although disabled.
        QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text), QColor(0, 0, 0));
    }
    QVERIFY(module->transactions().isEmpty());
}

void TestModPars::withoutPasswordWritesOnlyTheLinkSettings()
{
    // Refusing leaves the passport locked, so its three fields are disabled with a darker grey
    // ground and the letter combo shows no selection at all.
    openDialog(Answer::Refuse);
    QCOMPARE(passwordShowings, 1);
    QVERIFY(!ModuleImage.PassportUnlocked);
    for (const char *name : { "edNumber", "edManuf", "cbAlpha" }) {
        QWidget *passport = control<QWidget>(name);
        QVERIFY2(!passport->isEnabled(), name);
        QCOMPARE(passport->palette().color(QPalette::Disabled, QPalette::Base),
                 QColor(128, 128, 128));
    }
    QCOMPARE(combo("cbAlpha")->currentIndex(), -1);

    // Only registers 257 to 259 are written; the speed goes in as the baud rate divided by 100,
    // 115200 giving 1152, and Odd parity as 1.
    fillLinkSettings(QStringLiteral("5"), QStringLiteral("115200"), QStringLiteral("Odd"));
    click("btWrite");

    QVERIFY(boxes->shown.isEmpty());
    QCOMPARE(module->transactions(), (QStringList { "W257x1", "W258x1", "W259x1" }));
    QCOMPARE(module->module().peek(257), std::optional<quint16>(5));
    QCOMPARE(module->module().peek(258), std::optional<quint16>(1152));
    QCOMPARE(module->module().peek(259), std::optional<quint16>(1));
    // The dialog was never shown here, so this holds as long as the write did not leave an
    // accepted result.
    QVERIFY(dialog->isVisible() || !dialog->result());
}

void TestModPars::writeIsRecorded_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("written") << false;
    QTest::newRow("module silent") << true;
}

void TestModPars::writeIsRecorded()
{
    QFETCH(bool, silent);
    QList<RecordEvent> recorded;
    // Every event the code under test reports is appended to the local list.
    SetRecordSink([&recorded](const RecordEvent &e) { recorded.append(e); });
    openDialog(Answer::Refuse);
    fillLinkSettings(QStringLiteral("5"), QStringLiteral("115200"), QStringLiteral("Odd"));
    if (silent)
        module->command("silence on");
    click("btWrite");
    // Reset before any comparison: a failed QCOMPARE returns at once, and the sink would then
    // still refer to the dead local list.
    SetRecordSink({});
    // A module that does not answer produces no record at all.
    QCOMPARE(recorded.size(), silent ? 0 : 1);
    if (silent)
        return;
    QCOMPARE(recorded[0].kind, EventKind::ServiceWrite);
    QCOMPARE(recorded[0].payload.value(QStringLiteral("modbusAddress")).toInt(), 5);
    // The record carries the full baud rate, not the 1152 the register receives.
    QCOMPARE(recorded[0].payload.value(QStringLiteral("modbusBaud")).toInt(), 115200);
    QCOMPARE(recorded[0].payload.value(QStringLiteral("passportWritten")).toBool(), false);
}

// The number word is the letter's place in the alphabet shifted left by 11 plus the number: C is
// 3, so C17 gives 3 × 2048 + 17 = 6161, and Z2047 gives 26 × 2048 + 2047 = 55295. The date word is
// the year shifted by 10, the month by 6, then 0x20 and the day: 05.04.16 gives (16 << 10) | (4 <<
// 6) | 0x20 | 5 = 0x4125.
void TestModPars::withPasswordWritesSevenTransactions_data()
{
    QTest::addColumn<QString>("letter"); // empty: no selection
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("numberWord");
    QTest::addColumn<int>("dateWord");
    QTest::newRow("C17") << "C"
                         << "17"
                         << "05.04.16" << 6161 << 0x4125;
    QTest::newRow("no letter, 0") << ""
                                  << "0"
                                  << "06.12.26" << 0 << 0x6B26;
    QTest::newRow("Z2047, blanks in the date")
        << "Z"
        << "2047"
        << " 1. 2.63" << 55295 << ((63 << 10) | (2 << 6) | 0x21);
    // A leading $ marks a hexadecimal number: $7FF is read as 2047.
    QTest::newRow("hexadecimal number")
        << "B"
        << "$7FF"
        << "29.02.24" << (2 << 11) + 2047 << ((24 << 10) | (2 << 6) | 0x20 | 29);
}

void TestModPars::withPasswordWritesSevenTransactions()
{
    QFETCH(QString, letter);
    QFETCH(QString, number);
    QFETCH(QString, date);
    QFETCH(int, numberWord);
    QFETCH(int, dateWord);
    openDialog(Answer::Accept);
    QVERIFY(ModuleImage.PassportUnlocked);
    fillLinkSettings(QStringLiteral("247"), QStringLiteral("2400"), QStringLiteral("None"));
    combo("cbAlpha")->setCurrentIndex(combo("cbAlpha")->findText(letter));
    edit("edNumber")->setText(number);
    edit("edManuf")->setText(date);
    click("btWrite");

    QCOMPARE(boxes->texts(), QStringList());
    // After the three link registers, each passport word is written only after 0xAAAA goes to
    // register 1912, so two passport words take four transactions.
    QCOMPARE(module->transactions(),
             (QStringList { "W257x1", "W258x1", "W259x1", "W1912x1", "W1x1", "W1912x1", "W2x1" }));
    QList<quint16> written;
    // The first value of each write call, in the order the calls were made.
    for (const sim::LinkCall &call : module->link.invokes())
        written.append(call.values.at(0));
    QCOMPARE(
        written,
        (QList<quint16> { 247, 24, 0, 0xAAAA, quint16(numberWord), 0xAAAA, quint16(dateWord) }));
    QCOMPARE(module->module().peek(1), std::optional<quint16>(numberWord));
    QCOMPARE(module->module().peek(2), std::optional<quint16>(dateWord));
}

// Every refusal means the next opening asks again. Once accepted, the unlock stays in ModuleImage,
// so the fourth opening asks nothing and its Refuse answer is never used.
void TestModPars::passwordAskedUntilAccepted()
{
    openDialog(Answer::Refuse);
    openDialog(Answer::Refuse);
    QCOMPARE(passwordShowings, 2);
    openDialog(Answer::Accept);
    QCOMPARE(passwordShowings, 3);
    openDialog(Answer::Refuse);
    QCOMPARE(passwordShowings, 3);
    QVERIFY(ModuleImage.PassportUnlocked);
    QVERIFY(edit("edNumber")->isEnabled());
    QVERIFY(edit("edManuf")->isEnabled());
    QVERIFY(combo("cbAlpha")->isEnabled());
}

void TestModPars::readOrderAndLockedFieldsShowValues()
{
    // Read works even without the password; the locked fields still show the values read.
    openDialog(Answer::Refuse);
    click("btRead");
    QVERIFY(boxes->shown.isEmpty());
    // Link settings are read first, then type, version, number word, manufacture date and
    // calibration date.
    QCOMPARE(
        module->transactions(),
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
    // The read also updates ModuleImage, as the full baud rate and the letter's code.
    QCOMPARE(ModuleImage.modbusBaud, quint32(19200));
    QCOMPARE(ModuleImage.numberLetter, quint8('A'));
}

// Each row pokes one register of the default module and checks one control after a read.
void TestModPars::readShowsTheModule_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::newRow("type 18") << 0 << 18 << "edName"
                             << "VK (7)280";
    QTest::newRow("type 17") << 0 << 17 << "edName"
                             << "Неизвестен";
    // The speed register holds the baud rate divided by 100: 1152 shows 115200, 96 shows 9600, and
    // 1000 would be 100000, which the list lacks, so no speed is selected.
    QTest::newRow("speed 1152") << 258 << 1152 << "cbSpeed"
                                << "115200";
    QTest::newRow("speed 96") << 258 << 96 << "cbSpeed"
                              << "9600";
    QTest::newRow("speed 1000") << 258 << 1000 << "cbSpeed"
                                << "";
    QTest::newRow("parity 0") << 259 << 0 << "cbParity"
                              << "None";
    // Only the low byte counts: 0x0301 reads as 1, Odd, while 3 matches no item.
    QTest::newRow("parity, high byte ignored") << 259 << 0x0301 << "cbParity"
                                               << "Odd";
    QTest::newRow("parity 3") << 259 << 3 << "cbParity"
                              << "";
    QTest::newRow("address 247") << 257 << 247 << "edAdress"
                                 << "247";
    // The letter is the number word shifted right by 11 and the number its low 11 bits: 6161 gives
    // 3 (C) and 17; 0x0805 gives A and 5, shown without the leading zeros the blank field has; 27
    // lies past Z and selects nothing; 0 selects no letter.
    QTest::newRow("number 0, letter") << 1 << 0 << "cbAlpha"
                                      << "";
    QTest::newRow("number 0") << 1 << 0 << "edNumber"
                              << "0";
    QTest::newRow("C17, letter") << 1 << 6161 << "cbAlpha"
                                 << "C";
    QTest::newRow("C17, number") << 1 << 6161 << "edNumber"
                                 << "17";
    QTest::newRow("number 5, no zeros") << 1 << 0x0805 << "edNumber"
                                        << "5";
    QTest::newRow("letter index 27") << 1 << ((27 << 11) | 5) << "cbAlpha"
                                     << "";
    // The high byte, then a dot, then the low byte in two digits; the high byte is not cut to two
    // digits, 0xFF00 showing 255.00.
    QTest::newRow("version 0x0203") << 3 << 0x0203 << "edVer"
                                    << "02.03";
    QTest::newRow("version 0xFF00") << 3 << 0xFF00 << "edVer"
                                    << "255.00";
    QTest::newRow("manufactured 05.04.16") << 2 << 0x4125 << "edManuf"
                                           << "05.04.16";
    QTest::newRow("calibrated 06.12.26") << 256 << 0x6B26 << "edCalibDate"
                                         << "06.12.26";
}

void TestModPars::readShowsTheModule()
{
    QFETCH(int, reg);
    QFETCH(int, value);
    QFETCH(QString, control);
    QFETCH(QString, text);
    // Accepted, so the passport controls are enabled while they are read into.
    openDialog(Answer::Accept);
    module->poke(quint16(reg), quint16(value));
    click("btRead");
    QVERIFY(boxes->shown.isEmpty());
    QCOMPARE(shown(control), text);
}

// 0x0125 carries year 0; the second row carries day 31 in month 4; 0xFFFF decodes to no valid
// calibration date.
void TestModPars::undecodableDatesOnRead_data()
{
    QTest::addColumn<int>("manufactured");
    QTest::addColumn<int>("calibrated");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("manufShown");
    QTest::addColumn<QString>("calibShown");
    // The calibration date of the first read stays when the manufacture date stops the display.
    QTest::newRow("manufactured in year 0") << 0x0125 << 0x6B26 << "Некорректная дата изготовления!"
                                            << "  .  .  "
                                            << "20.03.24";
    QTest::newRow("manufactured 31 April")
        << ((16 << 10) | (4 << 6) | 31) << 0xFFFF << "Некорректная дата изготовления!"
        << "  .  .  "
        << "20.03.24";
    QTest::newRow("calibration under way")
        << 0x4125 << 0xFFFF << "Некорректная дата калибровки!\nВозможно модуль не откалиброван!"
        << "05.04.16"
        << "  .  .  ";
}

void TestModPars::undecodableDatesOnRead()
{
    QFETCH(int, manufactured);
    QFETCH(int, calibrated);
    QFETCH(QString, message);
    QFETCH(QString, manufShown);
    QFETCH(QString, calibShown);
    // The first read fills every field from the default module, giving a calibration date that a
    // failed second read can be seen to keep.
    openDialog(Answer::Accept);
    click("btRead");
    QCOMPARE(edit("edCalibDate")->text(), QStringLiteral("20.03.24"));
    module->poke(2, quint16(manufactured));
    module->poke(256, quint16(calibrated));
    module->poke(0, 17);
    module->poke(3, 0x0305);
    module->poke(257, 9);

    // Address, type and version come before the dates in the read order, so they show the new
    // values even when a date stops the display; each read brings exactly one message.
    click("btRead");

    QCOMPARE(boxes->texts(), QStringList { message });
    QCOMPARE(edit("edName")->text(), QStringLiteral("Неизвестен"));
    QCOMPARE(edit("edVer")->text(), QStringLiteral("03.05"));
    QCOMPARE(edit("edAdress")->text(), QStringLiteral("9"));
    QCOMPARE(edit("edManuf")->displayText(), manufShown);
    QCOMPARE(edit("edCalibDate")->displayText(), calibShown);
}

void TestModPars::readFailureChangesNothing()
{
    openDialog(Answer::Accept);
    // A silent module: the first register is tried three times and then a single message reports
    // the port, speed, parity and address.
    module->command("silence on");
    click("btRead");
    QCOMPARE(boxes->texts(), QStringList { "Нет ответа!\nПорт COM1, 19200 бод, Even, адрес 1." });
    QCOMPARE(module->transactions(), (QStringList { "R257x1", "R257x1", "R257x1" }));
    // The fields keep their blank state, down to the number's initial 0000.
    QCOMPARE(edit("edAdress")->text(), QString());
    QCOMPARE(edit("edName")->text(), QString());
    QCOMPARE(edit("edNumber")->text(), QStringLiteral("0000"));
    QCOMPARE(combo("cbSpeed")->currentIndex(), -1);
}

void TestModPars::writeRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus"); // empty: stays on the button
    // Address, speed, parity and the number's range are checked with focus sent to the offending
    // control. A number or date that cannot be converted at all is reported in the converter's own
    // words and leaves the focus on the button.
    const QString address = QStringLiteral("Адрес должен быть от 1 до 247!");
    const QString range = QStringLiteral("Номер модуля должен быть в диапазоне от 0 до 2047!");
    QTest::newRow("address blank") << ""
                                   << "9600"
                                   << "Odd"
                                   << "5"
                                   << "05.04.16" << address << "edAdress";
    QTest::newRow("address 0") << "0"
                               << "9600"
                               << "Odd"
                               << "5"
                               << "05.04.16" << address << "edAdress";
    QTest::newRow("address 248") << "248"
                                 << "9600"
                                 << "Odd"
                                 << "5"
                                 << "05.04.16" << address << "edAdress";
    QTest::newRow("no speed") << "1"
                              << ""
                              << "Odd"
                              << "5"
                              << "05.04.16"
                              << "Выберите скорость!"
                              << "cbSpeed";
    QTest::newRow("no parity") << "1"
                               << "9600"
                               << ""
                               << "5"
                               << "05.04.16"
                               << "Выберите паритет!"
                               << "cbParity";
    QTest::newRow("number empty") << "1"
                                  << "9600"
                                  << "Odd"
                                  << ""
                                  << "05.04.16"
                                  << "Введите номер модуля!"
                                  << "edNumber";
    QTest::newRow("number 2048") << "1"
                                 << "9600"
                                 << "Odd"
                                 << "2048"
                                 << "05.04.16" << range << "edNumber";
    QTest::newRow("number -1") << "1"
                               << "9600"
                               << "Odd"
                               << "-1"
                               << "05.04.16" << range << "edNumber";
    QTest::newRow("number pasted with a letter") << "1"
                                                 << "9600"
                                                 << "Odd"
                                                 << "1x"
                                                 << "05.04.16"
                                                 << "'1x' is not a valid integer value."
                                                 << "";
    QTest::newRow("date blank") << "1"
                                << "9600"
                                << "Odd"
                                << "5"
                                << ""
                                << "'  .  .  ' is not a valid date and time."
                                << "";
    QTest::newRow("31 April") << "1"
                              << "9600"
                              << "Odd"
                              << "5"
                              << "31.04.16"
                              << "'31.04.16' is not a valid date and time."
                              << "";
    // The date word keeps the year in six bits, and 00 marks no date.
    for (const char *year : { "00", "64", "70", "99" }) {
        QTest::newRow(qPrintable(QStringLiteral("year %1").arg(year)))
            << "1"
            << "9600"
            << "Odd"
            << "5" << QStringLiteral("01.01.%1").arg(year)
            << QStringLiteral("Год изготовления 20%1 модуль сохранить не может: он хранит годы "
                              "с 2001 по 2063 (в поле — от 01 до 63).")
                   .arg(year)
            << "edManuf";
    }
}

// Shown and active, because the focus after the refusal is compared; no refused write sends
// anything.
void TestModPars::writeRefused()
{
    QFETCH(QString, address);
    QFETCH(QString, speed);
    QFETCH(QString, parity);
    QFETCH(QString, number);
    QFETCH(QString, date);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    openDialog(Answer::Accept);
    showDialog();
    fillLinkSettings(address, speed, parity);
    edit("edNumber")->setText(number);
    edit("edManuf")->setText(date);
    click("btWrite");

    QCOMPARE(boxes->texts(), QStringList { message });
    QVERIFY(module->transactions().isEmpty());
    QWidget *expected
        = focus.isEmpty() ? control<QWidget>("btWrite") : dialog->findChild<QWidget *>(focus);
    QCOMPARE(QApplication::focusWidget(), expected);
}

void TestModPars::defaults_data()
{
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<QString>("manufShown");
    QTest::newRow("with password") << true << "06.12.26";
    QTest::newRow("without") << false << "  .  .  ";
}

// The hook fixes today at 6 December 2026; Default resets the link settings and fills today's date
// into the manufacture field only when the passport is unlocked. Nothing is sent.
void TestModPars::defaults()
{
    QFETCH(bool, unlocked);
    QFETCH(QString, manufShown);
    platform::SetTodayHook([] { return QDate(2026, 12, 6); });
    openDialog(unlocked ? Answer::Accept : Answer::Refuse);
    click("btDef");
    QCOMPARE(edit("edAdress")->text(), QStringLiteral("1"));
    QCOMPARE(combo("cbSpeed")->currentText(), QStringLiteral("19200"));
    QCOMPARE(combo("cbParity")->currentText(), QStringLiteral("Even"));
    QCOMPARE(edit("edManuf")->displayText(), manufShown);
    QVERIFY(module->transactions().isEmpty());
}

void TestModPars::alphaPreset_data()
{
    QTest::addColumn<QString>("alpha");
    QTest::addColumn<QString>("preset");
    QTest::newRow("b") << "b"
                       << "B";
    QTest::newRow("Z") << "Z"
                       << "Z";
    QTest::newRow("word") << "cat"
                          << "C";
    QTest::newRow("7") << "7"
                       << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("Cyrillic") << "Жук"
                              << "";
}

// The preset letter is the first character of Alpha in capitals, "cat" giving C. A digit, an empty
// string or a Cyrillic letter selects nothing.
void TestModPars::alphaPreset()
{
    QFETCH(QString, alpha);
    QFETCH(QString, preset);
    ModbusParams.Alpha = alpha;
    openDialog(Answer::Accept);
    QCOMPARE(combo("cbAlpha")->currentText(), preset);
}

void TestModPars::manufactureDateNeedsItsYear()
{
    openDialog(Answer::Accept);
    showDialog();
    QLineEdit *manuf = edit("edManuf");
    manuf->setFocus();
    manuf->home(false);
    // Five digits leave the year half typed, "05.04.1 ", which the field refuses on Tab with its
    // own message and keeps the focus.
    QTest::keyClicks(manuf, QStringLiteral("05041"));
    QCOMPARE(manuf->displayText(), QStringLiteral("05.04.1 "));
    QTest::keyClick(manuf, Qt::Key_Tab);
    // Lets the reaction to the focus change run before the checks.
    QCoreApplication::processEvents();

    QCOMPARE(boxes->texts(),
             QStringList { "Invalid input value.  Use escape key to abandon changes." });
    QVERIFY(manuf->hasFocus());

    // Escape gives back what the field held before; then the focus may go.
    QTest::keyClick(manuf, Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    QCOMPARE(manuf->displayText(), QStringLiteral("  .  .  "));
    QTest::keyClick(manuf, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QVERIFY(!manuf->hasFocus());
    QCOMPARE(boxes->shown.size(), 1);

    // Day and month may stay blank.
    manuf->setFocus();
    // Backspace twice from the end clears the two year places; typing 16 gives "  .  .16", which
    // is accepted with no new message.
    manuf->end(false);
    QTest::keyClick(manuf, Qt::Key_Backspace);
    QTest::keyClick(manuf, Qt::Key_Backspace);
    QTest::keyClicks(manuf, QStringLiteral("16"));
    QTest::keyClick(manuf, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QVERIFY(!manuf->hasFocus());
    QCOMPARE(boxes->shown.size(), 1);
}

namespace {
// The contrast ratio of two colours by their relative luminance, as accessibility guides
// measure it: 1 for equal colours, 21 for black on white.
double contrast(const QColor &a, const QColor &b)
{
    // Each sRGB channel from 0 to 1 is made linear, then weighted for green, red and blue. Grey
    // 192 is 0.753, linear ((0.753 + 0.055) / 1.055)^2.4 ≈ 0.527, and since all three channels are
    // equal and the weights sum to 1, its luminance is also 0.527.
    auto luminance = [](const QColor &colour) {
        auto channel = [](double c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
            + 0.0722 * channel(colour.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The brighter colour always goes on top, so order does not matter: grey 192 against black
    // gives (0.527 + 0.05) / (0 + 0.05) ≈ 11.5.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

// The unlocked rows cover the three fields that are always disabled; the locked rows add the
// passport fields.
void TestModPars::displayOnlyFieldsReadWell_data()
{
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<QString>("field");
    // Without the password the passport fields are display-only too.
    for (const char *field : { "edName", "edVer", "edCalibDate" })
        QTest::addRow("unlocked, %s", field) << true << QString::fromLatin1(field);
    for (const char *field : { "edName", "edVer", "edCalibDate", "edNumber", "edManuf", "cbAlpha" })
        QTest::addRow("locked, %s", field) << false << QString::fromLatin1(field);
}

void TestModPars::displayOnlyFieldsReadWell()
{
    QFETCH(bool, unlocked);
    QFETCH(QString, field);
    openDialog(unlocked ? Answer::Accept : Answer::Refuse);
    QWidget *widget = dialog->findChild<QWidget *>(field);
    QVERIFY(!widget->isEnabled());
    const QPalette palette = widget->palette();
    // A combo draws its text in the button roles and a line edit in the text and base roles, so
    // each is measured in its own pair.
    const bool combo = qobject_cast<QComboBox *>(widget);
    const QColor text
        = palette.color(QPalette::Disabled, combo ? QPalette::ButtonText : QPalette::Text);
    const QColor ground
        = palette.color(QPalette::Disabled, combo ? QPalette::Button : QPalette::Base);
    // 4.5:1 is the bar these rows set, for text on a disabled field; grey 128 against black, for
    // example, gives about 5.3:1.
    QVERIFY2(contrast(text, ground) >= 4.5,
             qPrintable(QStringLiteral("%1 on %2: %3:1")
                            .arg(text.name(), ground.name())
                            .arg(contrast(text, ground), 0, 'f', 2)));
}

void TestModPars::refusedDateExitCancelsTheClick_data()
{
    QTest::addColumn<QString>("button");
    for (const char *button : { "btWrite", "btRead", "btDef", "btClose" })
        QTest::newRow(button) << QString::fromLatin1(button);
}

// A half-typed date is left in the field and one of the four buttons is clicked.
void TestModPars::refusedDateExitCancelsTheClick()
{
    QFETCH(QString, button);
    openDialog(Answer::Accept);
    showDialog();
    QLineEdit *manuf = edit("edManuf");
    manuf->setFocus();
    manuf->home(false);
    QTest::keyClicks(manuf, QStringLiteral("05041"));
    const QString halfTyped = manuf->displayText();

    auto *clicked = dialog->findChild<QPushButton *>(button);
    QTest::mouseClick(clicked, Qt::LeftButton);
    QCoreApplication::processEvents();

    // The field's own error alone; the click it interrupted did nothing.
    QCOMPARE(boxes->texts(),
             QStringList { "Invalid input value.  Use escape key to abandon changes." });
    QVERIFY(module->transactions().isEmpty());
    QVERIFY(dialog->isVisible());
    QCOMPARE(manuf->displayText(), halfTyped);
    QVERIFY(manuf->hasFocus());
    QVERIFY(!clicked->isDown());

    // Once the field is taken back, the same button answers the next click.
    QTest::keyClick(manuf, Qt::Key_Escape);
    // Cleared so the next comparison sees only the message from the write.
    boxes->shown.clear();
    fillLinkSettings(QStringLiteral("5"), QStringLiteral("9600"), QStringLiteral("Odd"));
    edit("edNumber")->setText(QStringLiteral("5"));
    QTest::mouseClick(dialog->findChild<QPushButton *>("btWrite"), Qt::LeftButton);
    // The blank-date refusal shows that this click reached the write checks.
    QCOMPARE(boxes->texts(), QStringList { "'  .  .  ' is not a valid date and time." });
}

void TestModPars::escapeAsksWhenAFieldChanged_data()
{
    QTest::addColumn<QString>("typed"); // into the address field; empty: nothing typed
    QTest::addColumn<bool>("readFirst");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    // Only a typed change asks; a read filling the fields does not count, and Yes in the question
    // closes the dialog.
    const int yes = int(platform::MsgResult::Yes);
    const int no = int(platform::MsgResult::No);
    QTest::newRow("nothing typed") << "" << false << no << false << true;
    QTest::newRow("read, nothing typed") << "" << true << no << false << true;
    QTest::newRow("typed, stay") << "7" << false << no << true << false;
    QTest::newRow("typed, close") << "7" << false << yes << true << true;
    QTest::newRow("read, then typed") << "7" << true << no << true << false;
}

void TestModPars::escapeAsksWhenAFieldChanged()
{
    QFETCH(QString, typed);
    QFETCH(bool, readFirst);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    openDialog(Answer::Refuse);
    showDialog();
    if (readFirst)
        click("btRead");
    // Messages from the read are dropped so only the Escape question is counted.
    boxes->shown.clear();
    QLineEdit *address = edit("edAdress");
    address->setFocus();
    // Typed at the start, so 7 before a read address of 1 makes 71.
    address->home(false);
    QTest::keyClicks(address, typed);
    const QString shownBefore = address->text();
    // The one answer the recorder gives to the question, if it is asked.
    boxes->answers = { platform::MsgResult(answer) };

    QTest::keyClick(address, Qt::Key_Escape);

    QCOMPARE(boxes->shown.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(boxes->shown[0].text,
                 QStringLiteral("Изменения не записаны в модуль. Закрыть окно без записи?"));
        // The question defaults to No.
        QCOMPARE(boxes->shown[0].defaultButton, platform::MsgResult::No);
    }
    QCOMPARE(dialog->isVisible(), !closed);
    // Escape keeps the typed text either way, unlike the date field.
    QCOMPARE(address->text(), shownBefore);
}

// Entering the blank date and leaving it without typing raises nothing, but the write still
// refuses the blank date.
void TestModPars::untouchedBlankDateLetsTheFocusGo()
{
    openDialog(Answer::Accept);
    showDialog();
    fillLinkSettings(QStringLiteral("1"), QStringLiteral("19200"), QStringLiteral("Even"));
    edit("edManuf")->setFocus();
    QTest::keyClick(edit("edManuf"), Qt::Key_Tab);
    QCoreApplication::processEvents();
    QVERIFY(!edit("edManuf")->hasFocus());
    QVERIFY(boxes->shown.isEmpty());

    click("btWrite");
    QCOMPARE(boxes->texts(), QStringList { "'  .  .  ' is not a valid date and time." });
    QVERIFY(module->transactions().isEmpty());
}

void TestModPars::linkFailureMidwayKeepsEarlierWrites()
{
    openDialog(Answer::Accept);
    fillLinkSettings(QStringLiteral("12"), QStringLiteral("57600"), QStringLiteral("None"));
    edit("edNumber")->setText(QStringLiteral("99"));
    edit("edManuf")->setText(QStringLiteral("05.04.16"));
    // Counts link reports with code 0; after the third, which follows the write to register 259,
    // the module goes silent.
    int done = 0;
    SetLinkStateSink([&](qint32 code) {
        if (code == 0 && ++done == 3)
            module->command("silence on");
    });
    // The first 1912 write gets no answer and is tried three times, then one message appears; the
    // three link writes before it stay in the module.
    click("btWrite");

    QCOMPARE(boxes->texts(), QStringList { "Нет ответа!\nПорт COM1, 19200 бод, Even, адрес 1." });
    QCOMPARE(module->transactions(),
             (QStringList { "W257x1", "W258x1", "W259x1", "W1912x1", "W1912x1", "W1912x1" }));
    QCOMPARE(module->module().peek(257), std::optional<quint16>(12));
    // 57600 baud is stored as 576 and None parity as 0.
    QCOMPARE(module->module().peek(258), std::optional<quint16>(576));
    QCOMPARE(module->module().peek(259), std::optional<quint16>(0));
    // Register 1 keeps the default number word, A and 280.
    QCOMPARE(module->module().peek(1), std::optional<quint16>((1 << 11) | 280));
}

void TestModPars::enterInAFieldWrites()
{
    // Return in the address edit and in the parity combo each writes the link settings, and the
    // dialog stays open afterwards.
    openDialog(Answer::Refuse);
    showDialog();
    fillLinkSettings(QStringLiteral("7"), QStringLiteral("4800"), QStringLiteral("Even"));
    for (const char *name : { "edAdress", "cbParity" }) {
        // Cleared on every pass so each key press is judged by its own transactions.
        module->clear();
        control<QWidget>(name)->setFocus();
        QTest::keyClick(control<QWidget>(name), Qt::Key_Return);
        QCOMPARE(module->transactions(), (QStringList { "W257x1", "W258x1", "W259x1" }));
    }
    QVERIFY(dialog->isVisible());
}

void TestModPars::numberTakesDigitsOnly()
{
    openDialog(Answer::Accept);
    showDialog();
    QLineEdit *number = edit("edNumber");
    number->clear();
    number->setFocus();
    // Typed keys other than digits are dropped: "1a-2 3+" leaves 123. setText, as writeRefused
    // uses it, is how -1 and 1x still reach the write checks.
    QTest::keyClicks(number, QStringLiteral("1a-2 3+"));
    QCOMPARE(number->text(), QStringLiteral("123"));
    QTest::keyClick(number, Qt::Key_Backspace);
    QTest::keyClicks(number, QStringLiteral("45"));
    QCOMPARE(number->text(), QStringLiteral("1245"));
}

// Opens the dialog from the main window's menu with polling and the hot link both on.
void TestModPars::menuOpensItWithTimersSuspended()
{
    TempExecutable exe;
    TfrmMain window;
    TPollPanel *poll = window.pollPanel();
    poll->cbUseHotlink()->setChecked(true);
    poll->chbPoll()->setChecked(true);
    QAction *item = window.findChild<QAction *>(QStringLiteral("miModPars"));
    QVERIFY(item->isEnabled());

    // Answers the password dialog when it shows, then looks at the dialog and closes it.
    QStringList seen;
    // Runs inside the modal loops of the menu action, queuing itself again until something is
    // shown. It answers the password dialog, then notes the timer states and whether the number
    // field is enabled, and closes the dialog, which ends the chain.
    std::function<void()> step = [&] {
        if (password->isVisible()) {
            seen.append(QStringLiteral("password %1 %2")
                            .arg(poll->tmPoll.enabled())
                            .arg(poll->tmLink.enabled()));
            TypeText(password->findChild<QLineEdit *>(QStringLiteral("edPass")),
                     TestPassportPassword);
            password->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
        } else if (ModPars && ModPars->isVisible()) {
            seen.append(QStringLiteral("dialog %1 %2 %3")
                            .arg(poll->tmPoll.enabled())
                            .arg(poll->tmLink.enabled())
                            .arg(ModPars->findChild<QLineEdit *>("edNumber")->isEnabled()));
            ModPars->findChild<QPushButton *>(QStringLiteral("btClose"))->click();
            return;
        }
        QTimer::singleShot(0, step);
    };
    QTimer::singleShot(0, step);
    // Returns only after the dialog is closed, which resets ModPars.
    item->trigger();
    QVERIFY(!ModPars);
    // Already unlocked, so the second opening shows no password dialog and records only the
    // dialog.
    QTimer::singleShot(0, step);
    item->trigger();

    // Both timers are stopped while the password dialog and the tested dialog are shown; with the
    // password accepted, the number field is enabled.
    QCOMPARE(seen, (QStringList { "password 0 0", "dialog 0 0 1", "dialog 0 0 1" }));
    QVERIFY(!ModPars);
    // After closing, polling runs again while the hot-link timer stays stopped, and opening the
    // dialog from the menu sent nothing.
    QVERIFY(poll->tmPoll.enabled());
    QVERIFY(!poll->tmLink.enabled());
    QVERIFY(module->transactions().isEmpty());
}

QTEST_MAIN(TestModPars)
#include "tst_modpars.moc"
