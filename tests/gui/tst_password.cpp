// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/calibrationpassword.h"
#include "service/password.h"

#include "messageboxes.h"
#include "testpasswords.h"
#include "typing.h"

#include "platform/inputbox.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

// The passport password dialog and the calibration password question, with passwords of the
// test's own.
class TestPassword : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dialogEntries_data();
    void dialogEntries();
    void okDisabledWhileEmptyAndEnterTakesCancel();
    void enterTakesOkWithText();
    void escapeAndCloseDoNothing();
    void textStaysAfterCancel();
    void lookOfTheField();
    void calibrationQuestion_data();
    void calibrationQuestion();
    void scriptGivesTheTablesOfTheTests_data();
    void scriptGivesTheTablesOfTheTests();

private:
    // Looks the child up by object name inside the dialog; findChild gives nullptr when no child
    // has that name, and every caller dereferences the result at once.
    template<typename T> T *control(const char *name)
    {
        return dialog->findChild<T *>(QLatin1String(name));
    }
    void showDialog();

    // Records the message boxes shown while it exists; the tests read its shown list and texts().
    // It is made before the dialog and destroyed after it, so it is in place for every box the
    // dialog can raise.
    std::unique_ptr<MessageBoxes> boxes;
    // A fresh dialog for each test function and each data row, so focus, text and Accepted never
    // carry over between rows.
    std::unique_ptr<TPassword> dialog;
};

void TestPassword::initTestCase()
{
    // Puts the test's own passwords in place once, before any test; every row below compares
    // against TestPassportPassword or TestCalibrationPassword.
    InstallTestPasswords();
}

void TestPassword::init()
{
    boxes = std::make_unique<MessageBoxes>();
    dialog = std::make_unique<TPassword>();
}

void TestPassword::cleanup()
{
    // The hook set in calibrationQuestion captures that test's locals by reference, so it must be
    // cleared before they are gone and another test could reach it.
    platform::SetInputBoxHook({});
    // The dialog goes first, the reverse of the order in init, so the box recorder outlives it.
    dialog.reset();
    boxes.reset();
}

void TestPassword::showDialog()
{
    dialog->show();
    // Keys sent before the window is active could be lost, so the helper waits for activation and
    // then gives the field focus explicitly.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    control<QLineEdit>("edPass")->setFocus();
}

void TestPassword::dialogEntries_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the password") << TestPassportPassword << true;
    // Passes like the real password, so this spelling counts as the same password.
    QTest::newRow("0xE0 for the blank") << "Ёжа9z" << true;
    // Rows around the right password: one character short, one character too many, and a change of
    // case in a Cyrillic or a Latin letter are all refused. The passport check therefore needs the
    // exact length and the exact case, unlike the calibration question below, which accepts a
    // longer tail.
    QTest::newRow("four characters") << "Ёж 9" << false;
    QTest::newRow("six, first five right") << "Ёж 9zz" << false;
    QTest::newRow("other case") << "ЁЖ 9z" << false;
    QTest::newRow("other case, Latin") << "Ёж 9Z" << false;
    QTest::newRow("wrong last") << "Ёж 9y" << false;
}

void TestPassword::dialogEntries()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    showDialog();
    TypeText(control<QLineEdit>("edPass"), typed);
    // Confirms the typing helper delivered every character, so a refusal can only come from the
    // check itself.
    QCOMPARE(control<QLineEdit>("edPass")->text(), typed);
    QTest::mouseClick(control<QPushButton>("btOK"), Qt::LeftButton);

    QCOMPARE(dialog->Accepted, accepted);
    if (accepted) {
        QVERIFY(boxes->shown.isEmpty());
        QVERIFY(!dialog->isVisible());
        // Acceptance closes the dialog with result 1 and shows no box.
        QCOMPARE(dialog->result(), 1);
        return;
    }
    // A wrong password gives exactly one warning box with no caption and only OK, owned by the
    // dialog. The dialog stays open, empties the field, keeps focus on it, and so disables OK
    // again.
    QCOMPARE(boxes->texts(),
             QStringList { "Неправильный пароль. Повторите ввод пароля. Пароль вводятся с учетом "
                           "регистра." });
    const platform::MessageBoxRequest &box = boxes->shown[0];
    QCOMPARE(box.caption, QString());
    QCOMPARE(box.icon, platform::MsgIcon::Warning);
    QCOMPARE(box.buttons, platform::MsgButtons::Ok);
    QCOMPARE(box.owner, dialog.get());
    QVERIFY(dialog->isVisible());
    QCOMPARE(control<QLineEdit>("edPass")->text(), QString());
    QVERIFY(control<QLineEdit>("edPass")->hasFocus());
    QVERIFY(!control<QPushButton>("btOK")->isEnabled());

    // No limit: the next try goes through.
    TypeText(control<QLineEdit>("edPass"), TestPassportPassword);
    // Return with text in the field acts as OK.
    QTest::keyClick(control<QLineEdit>("edPass"), Qt::Key_Return);
    QVERIFY(dialog->Accepted);
    QVERIFY(!dialog->isVisible());
}

void TestPassword::okDisabledWhileEmptyAndEnterTakesCancel()
{
    // OK is already disabled before the first showing, because the field starts empty.
    QVERIFY(!control<QPushButton>("btOK")->isEnabled());
    showDialog();
    TypeText(control<QLineEdit>("edPass"), QStringLiteral("x"));
    QVERIFY(control<QPushButton>("btOK")->isEnabled());
    QTest::keyClick(control<QLineEdit>("edPass"), Qt::Key_Backspace);
    QVERIFY(!control<QPushButton>("btOK")->isEnabled());

    // With OK disabled, Return falls to Cancel: the dialog closes with ResultNo, Accepted stays
    // false and no box appears.
    QTest::keyClick(control<QLineEdit>("edPass"), Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), TPassword::ResultNo);
    QVERIFY(!dialog->Accepted);
    QVERIFY(boxes->shown.isEmpty());
}

void TestPassword::enterTakesOkWithText()
{
    showDialog();
    TypeText(control<QLineEdit>("edPass"), QStringLiteral("wrong"));
    // The keypad Enter key also takes OK; a wrong entry gives one box and leaves the dialog open.
    QTest::keyClick(control<QLineEdit>("edPass"), Qt::Key_Enter);
    QCOMPARE(boxes->shown.size(), 1);
    QVERIFY(dialog->isVisible());
}

void TestPassword::escapeAndCloseDoNothing()
{
    // There is no close button, Escape is ignored and close() is refused, so the dialog stays up
    // and its result stays 0.
    QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
    showDialog();
    QTest::keyClick(control<QLineEdit>("edPass"), Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    dialog->close();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->result(), 0);
}

void TestPassword::textStaysAfterCancel()
{
    showDialog();
    // Accepted is set first so the test can show that Cancel clears it.
    dialog->Accepted = true; // as after an earlier showing
    TypeText(control<QLineEdit>("edPass"), QStringLiteral("Ёж"));
    QTest::mouseClick(control<QPushButton>("btnCancel"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QVERIFY(!dialog->Accepted);
    QCOMPARE(dialog->result(), TPassword::ResultNo);

    // The second showing keeps the text typed before Cancel, so OK is enabled at once. The test
    // relies on TypeText adding " 9z" to the kept text, which together makes the accepted
    // password.
    showDialog();
    QCOMPARE(control<QLineEdit>("edPass")->text(), QStringLiteral("Ёж"));
    QVERIFY(control<QPushButton>("btOK")->isEnabled());
    TypeText(control<QLineEdit>("edPass"), QStringLiteral(" 9z"));
    QTest::mouseClick(control<QPushButton>("btOK"), Qt::LeftButton);
    QVERIFY(dialog->Accepted);
}

void TestPassword::lookOfTheField()
{
    showDialog();
    QLineEdit *field = control<QLineEdit>("edPass");
    // One asterisk per character: four characters show as four asterisks; at most 30 characters
    // are taken.
    QCOMPARE(field->maxLength(), 30);
    TypeText(field, QStringLiteral("Ёж 9"));
    QCOMPARE(field->displayText(), QStringLiteral("****"));
    // The field's background uses the dialog's tooltip base colour.
    QCOMPARE(field->palette().color(QPalette::Base),
             dialog->palette().color(QPalette::ToolTipBase));
    QCOMPARE(control<QPushButton>("btOK")->text(), QStringLiteral("\u041E\u041A"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Ввод пароля"));
}

void TestPassword::calibrationQuestion_data()
{
    // An empty optional stands for Cancel in the input box; an empty QString is a confirmed empty
    // answer. Both are refused.
    QTest::addColumn<std::optional<QString>>("answer"); // nothing: Cancel
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the password") << std::optional(TestCalibrationPassword) << true;
    // Extra characters after a correct start are accepted, while four characters or a change of
    // case are refused. The rows thus show that only a leading part is compared, and
    // case-sensitively.
    QTest::newRow("six, first five right") << std::optional(QStringLiteral("Cal-5x")) << true;
    QTest::newRow("long tail") << std::optional(QStringLiteral("Cal-5 and more")) << true;
    QTest::newRow("four characters") << std::optional(QStringLiteral("Cal-")) << false;
    QTest::newRow("other case") << std::optional(QStringLiteral("cal-5")) << false;
    QTest::newRow("passport password") << std::optional(TestPassportPassword) << false;
    QTest::newRow("empty") << std::optional(QString()) << false;
    // Cancel is treated like a wrong answer and also gets the error box.
    QTest::newRow("Cancel") << std::optional<QString>() << false;
}

void TestPassword::calibrationQuestion()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, accepted);
    QWidget mainWindow;
    QList<platform::InputBoxRequest> asked;
    // The hook stands in for the input box: it records each request and returns this row's answer.
    platform::SetInputBoxHook([&](const platform::InputBoxRequest &request) {
        asked.append(request);
        return answer;
    });

    QCOMPARE(CheckCalibrationPassword(&mainWindow), accepted);

    // Exactly one question, owned by the given window, with an empty prefilled text.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].owner, &mainWindow);
    QCOMPARE(asked[0].caption, QStringLiteral("Внимание!"));
    QCOMPARE(asked[0].prompt,
             QStringLiteral("Параметры работы модуля будут изменены!\nТребуется пароль!"));
    QCOMPARE(asked[0].text, QString());
    if (accepted) {
        QVERIFY(boxes->shown.isEmpty());
        return;
    }
    // A refusal shows one error box, unlike the passport dialog's warning, owned by the window
    // that asked.
    QCOMPARE(boxes->texts(), QStringList { "Неправильный пароль!" });
    QCOMPARE(boxes->shown[0].caption, QString());
    QCOMPARE(boxes->shown[0].icon, platform::MsgIcon::Error);
    QCOMPARE(boxes->shown[0].buttons, platform::MsgButtons::Ok);
    QCOMPARE(boxes->shown[0].owner, &mainWindow);
}

void TestPassword::scriptGivesTheTablesOfTheTests_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QList<qint32>>("table");
    // These are the tables that InstallTestPasswords put in place; they are copied into
    // QList<qint32> so they compare directly with the script's output.
    const PasswordTables &tables = InstalledPasswordTables();
    QTest::newRow("passport") << TestPassportPassword
                              << QList<qint32>(tables.passport.begin(), tables.passport.end());
    QTest::newRow("calibration") << TestCalibrationPassword
                                 << QList<qint32>(tables.calibration.begin(),
                                                  tables.calibration.end());
}

void TestPassword::scriptGivesTheTablesOfTheTests()
{
    QFETCH(QString, password);
    QFETCH(QList<qint32>, table);
    QProcess script;
    // The script path comes from the build through PASSWORD_SQUARES_SCRIPT, and the password is
    // passed as its only argument.
    script.start(QStringLiteral(PASSWORD_SQUARES_SCRIPT), { password });
    // waitForFinished waits up to its default of 30 seconds.
    QVERIFY(script.waitForFinished());
    QCOMPARE(script.exitCode(), 0);
    QList<qint32> printed;
    // The output is trimmed and split on ';'; toInt gives 0 for a piece that is not a number, so
    // stray text shows up as a mismatch.
    for (const QByteArray &square : script.readAllStandardOutput().trimmed().split(';'))
        printed.append(square.toInt());
    QCOMPARE(printed, table);
}

QTEST_MAIN(TestPassword)
#include "tst_password.moc"
