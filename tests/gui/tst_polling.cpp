// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "link/registers.h"
#include "monitor/pollpanel.h"
#include "monitor/shape.h"
#include "platform/clock.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "showwindow.h"
#include "tempexecutable.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Polling and link supervision in the shown main window; timer handlers are called directly.
class TestPolling : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void checkBoxesDriveTheTimers();
    void cablePulledWhilePolling_data();
    void cablePulledWhilePolling();
    void pollButtonWithPollingOff();
    void probeSucceedsAtSecondAttempt();
    void failedParameterReadKeepsLinkLost();
    void silentModuleAtStartUp();
    void goodAccessDuringLossStillCompletesReturn_data();
    void goodAccessDuringLossStillCompletesReturn();
    void stoppedPollingIsNotResumedLater_data();
    void stoppedPollingIsNotResumedLater();
    void periodField();
    void periodFieldKeys_data();
    void periodFieldKeys();
    void periodZeroNeverPolls();
    void activityLampBlinks();
    void lostLinkMarksTheValuesOld();

private:
    template<typename T> T *control(const char *name)
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    // Text of the connection status label; the tests compare it with the link-present and
    // link-lost messages.
    QString indicatorText() { return control<QLabel>("lbConnectionStatus")->text(); }
    // Which of the current value, the out-of-range flag, the HART modem state and the first
    // slave box look old: hatched, with the time of the read in their tooltips.
    QStringList oldLooking()
    {
        // The result keeps a fixed order that matches the allOld list in
        // lostLinkMarksTheValuesOld. The value and slave boxes need a textured Base brush and a
        // tooltip, the modem label needs a filled, textured Window brush and a tooltip, and the
        // error label counts as soon as it fills its background.
        QStringList result;
        auto *value = control<QLineEdit>("edInputCurrent");
        if (value->palette().brush(QPalette::Base).style() == Qt::TexturePattern
            && !value->toolTip().isEmpty())
            result.append(value->objectName());
        if (control<QLabel>("lbInputError")->autoFillBackground())
            result.append(QStringLiteral("lbInputError"));
        auto *modem = control<QLabel>("lbStatusHART_Modem");
        if (modem->autoFillBackground()
            && modem->palette().brush(QPalette::Window).style() == Qt::TexturePattern
            && !modem->toolTip().isEmpty())
            result.append(modem->objectName());
        auto *slave = control<QLineEdit>("edSSE_1");
        if (slave->palette().brush(QPalette::Base).style() == Qt::TexturePattern
            && !slave->toolTip().isEmpty())
            result.append(slave->objectName());
        return result;
    }
    void startWindow();

    std::unique_ptr<TempExecutable> exe;
    std::unique_ptr<ModuleFixture> module;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<TfrmMain> window;
    // Owned by window; it is valid only while window exists.
    TPollPanel *poll = nullptr;
};

void TestPolling::init()
{
    // The window is not built here, so silentModuleAtStartUp can silence the module before
    // construction.
    exe = std::make_unique<TempExecutable>();
    module = std::make_unique<ModuleFixture>();
    boxes = std::make_unique<MessageBoxes>();
}

void TestPolling::startWindow()
{
    window = std::make_unique<TfrmMain>();
    poll = window->pollPanel();
    QVERIFY(ShowMainWindow(*window));
    // Clears what the start-up step recorded, so each test counts only its own transactions.
    module->clear();
}

void TestPolling::cleanup()
{
    // The clock hook captures a local of lostLinkMarksTheValuesOld by reference and is cleared
    // first; the window then goes before the fixtures it talks to.
    platform::SetNowHook({});
    window.reset();
    boxes.reset();
    module.reset();
    exe.reset();
}

void TestPolling::checkBoxesDriveTheTimers()
{
    startWindow();
    // At start polling is off and link supervision probes every 1000 ms.
    QVERIFY(!poll->tmPoll.enabled());
    QVERIFY(poll->tmLink.enabled());
    QCOMPARE(poll->tmLink.interval(), 1000);

    // Ticking polling stops supervision, since the polls themselves now watch the link.
    poll->chbPoll()->click();
    QVERIFY(poll->tmPoll.enabled());
    QCOMPARE(poll->tmPoll.interval(), 1000);
    QVERIFY(!poll->tmLink.enabled());

    // With supervision not allowed, nothing restarts tmLink; allowing it again while polling is
    // off starts it.
    poll->cbUseHotlink()->click(); // off: polling goes on alone
    QVERIFY(poll->tmPoll.enabled());
    QVERIFY(!poll->tmLink.enabled());
    poll->chbPoll()->click();
    QVERIFY(!poll->tmPoll.enabled());
    QVERIFY(!poll->tmLink.enabled());
    poll->cbUseHotlink()->click(); // on again: supervision takes over
    QVERIFY(!poll->tmPoll.enabled());
    QVERIFY(poll->tmLink.enabled());
    QVERIFY(boxes->shown.isEmpty());
}

void TestPolling::cablePulledWhilePolling_data()
{
    QTest::addColumn<bool>("hotlink");
    QTest::newRow("supervision allowed") << true;
    QTest::newRow("supervision off") << false;
}

void TestPolling::cablePulledWhilePolling()
{
    QFETCH(bool, hotlink);
    startWindow();
    poll->cbUseHotlink()->setChecked(hotlink);
    poll->chbPoll()->click();
    poll->tmPollTimer();
    // One poll makes the three reads listed here, and the value field is filled.
    QCOMPARE(module->transactions(), (QStringList { "R1024x3", "R768x1", "R769x1" }));
    QCOMPARE(control<QLineEdit>("edInputCurrent")->text().isEmpty(), false);

    module->clear();
    module->command("silence on");
    // A silent module makes the poll fail: polling is unticked and stopped, the indicator shows
    // the link lost, and no box appears.
    poll->tmPollTimer();
    QVERIFY(!poll->chbPoll()->isChecked());
    QVERIFY(!poll->tmPoll.enabled());
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));
    QVERIFY(boxes->shown.isEmpty());
    if (!hotlink) {
        // With supervision off, only the poll's read is tried three times and no probe follows.
        QCOMPARE(module->transactions(), QStringList(3, "R1024x3"));
        QVERIFY(!poll->tmLink.enabled());
        QVERIFY(module->timeouts().isEmpty());
        return;
    }
    // One failing poll, then at once one supervision step with two probes.
    QCOMPARE(module->transactions(),
             (QStringList { "R1024x3", "R1024x3", "R1024x3", "R1024x1", "R1024x1" }));
    QVERIFY(poll->tmLink.enabled());
    QCOMPARE(poll->tmLink.interval(), 1000);
    // The short probe time-out of 100 is set once on entering the lost state.
    QCOMPARE(module->timeouts(), QList<int> { 100 });

    module->clear();
    poll->tmLinkTimer(); // still lost
    // Each supervision step while the link is lost sends two single-register probes.
    QCOMPARE(module->transactions(), (QStringList { "R1024x1", "R1024x1" }));

    module->clear();
    module->command("silence off");
    // The value put into register 272 shows in edIntegTime once the parameters are reloaded.
    module->poke(272, 400);
    poll->tmLinkTimer(); // back: parameters reloaded, polling resumed
    // So soon after the failed probes the parameters count once two reads agree.
    QCOMPARE(module->transactions(), (QStringList { "R1024x1", "R272x3", "R272x3" }));
    QCOMPARE(control<QLineEdit>("edIntegTime")->text(), QStringLiteral("400"));
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));
    QVERIFY(poll->chbPoll()->isChecked());
    QVERIFY(poll->tmPoll.enabled());
    QVERIFY(!poll->tmLink.enabled());
    // An interval of 3000 with a 500 time-out marks a link that is present again; polling is
    // resumed because it was on before the loss.
    QCOMPARE(poll->tmLink.interval(), 3000);
    QCOMPARE(module->timeouts(), QList<int> { 500 });
}

void TestPolling::pollButtonWithPollingOff()
{
    startWindow();
    module->command("silence on");
    // Pressing the poll button fails like a poll would and starts supervision, but no box appears.
    QTest::mouseClick(control<QPushButton>("btPoll"), Qt::LeftButton);
    QCOMPARE(module->transactions(),
             (QStringList { "R1024x3", "R1024x3", "R1024x3", "R1024x1", "R1024x1" }));
    QVERIFY(boxes->shown.isEmpty());
    QVERIFY(poll->tmLink.enabled());

    module->clear();
    module->command("silence off");
    poll->tmLinkTimer();
    // On return the parameters are reloaded, but polling stays off because it was off before the
    // loss. Supervision therefore keeps running, now at 3000.
    QCOMPARE(module->transactions(), (QStringList { "R1024x1", "R272x3", "R272x3" }));
    QVERIFY(!poll->chbPoll()->isChecked());
    QVERIFY(!poll->tmPoll.enabled());
    QVERIFY(poll->tmLink.enabled());
    QCOMPARE(poll->tmLink.interval(), 3000);
}

void TestPolling::probeSucceedsAtSecondAttempt()
{
    startWindow();
    module->command("silence on");
    poll->tmLinkTimer();
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));
    module->command("silence off");
    module->clear();
    // The module answers again, but the next single transaction is made to fail, so the first
    // probe fails and the second succeeds.
    module->link.failNext(1, 17);
    poll->tmLinkTimer();
    // The failed probes read one register: the read of three after them takes its first answer.
    QCOMPARE(module->transactions(), (QStringList { "R1024x1", "R1024x1", "R272x3" }));
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));
    QCOMPARE(poll->tmLink.interval(), 3000);
}

void TestPolling::failedParameterReadKeepsLinkLost()
{
    startWindow();
    module->command("silence on");
    poll->tmLinkTimer();
    module->command("silence off");
    module->clear();
    // The probe gets through, the three tries of the parameter read do not.
    module->link.failNext(1, 0);
    module->link.failNext(3, 14);
    poll->tmLinkTimer();
    QCOMPARE(module->transactions(), (QStringList { "R1024x1", "R272x3", "R272x3", "R272x3" }));
    QVERIFY(boxes->shown.isEmpty());
    QVERIFY(module->timeouts().isEmpty());
    QCOMPARE(poll->tmLink.interval(), 1000);

    module->clear();
    poll->tmLinkTimer(); // the next step tries again and succeeds
    QCOMPARE(module->transactions(), (QStringList { "R1024x1", "R272x3", "R272x3" }));
    QCOMPARE(module->timeouts(), QList<int> { 500 });
}

void TestPolling::silentModuleAtStartUp()
{
    // The module is silenced before the window is built, and the record is cleared before showing,
    // so the start-up read while showing is counted.
    module->command("silence on");
    window = std::make_unique<TfrmMain>();
    poll = window->pollPanel();
    module->clear();
    QVERIFY(ShowMainWindow(*window));
    // The failed read is dropped without a message; the supervision step follows at once.
    QCOMPARE(module->transactions(),
             (QStringList { "R272x3", "R272x3", "R272x3", "R1024x1", "R1024x1" }));
    QVERIFY(boxes->shown.isEmpty());
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));
    QCOMPARE(module->timeouts(), QList<int> { 100 });
}

void TestPolling::goodAccessDuringLossStillCompletesReturn_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Опросить") << "btPoll";
    QTest::newRow("Считать") << "btRead";
}

void TestPolling::goodAccessDuringLossStillCompletesReturn()
{
    QFETCH(QString, button);
    startWindow();
    poll->chbPoll()->click();
    module->command("silence on");
    // After this failing poll, supervision runs at the lost-state interval.
    poll->tmPollTimer(); // lost: probes at 1000 ms with the short time-out
    QCOMPARE(poll->tmLink.interval(), 1000);
    module->command("silence off");

    // The engineer's own access gets through and turns the lamp green before any probe does.
    QTest::mouseClick(window->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));
    QVERIFY(boxes->shown.isEmpty());

    module->clear();
    // The next supervision step still completes the return: parameters reloaded, time-out set to
    // 500, and polling resumed.
    poll->tmLinkTimer();
    QCOMPARE(module->transactions(), (QStringList { "R1024x1", "R272x3", "R272x3" }));
    QCOMPARE(module->timeouts(), QList<int> { 500 });
    QVERIFY(poll->chbPoll()->isChecked());
    QVERIFY(poll->tmPoll.enabled());
    QVERIFY(!poll->tmLink.enabled());
    QCOMPARE(poll->tmLink.interval(), 3000);

    // Back up: a later probe changes nothing.
    poll->chbPoll()->click();
    module->clear();
    poll->tmLinkTimer();
    QCOMPARE(module->transactions(), QStringList { "R1024x1" });
    QVERIFY(module->timeouts().isEmpty());
}

void TestPolling::stoppedPollingIsNotResumedLater_data()
{
    QTest::addColumn<bool>("byUntick");
    QTest::newRow("engineer unticked") << true;
    QTest::newRow("engineer typed a period") << false;
}

void TestPolling::stoppedPollingIsNotResumedLater()
{
    QFETCH(bool, byUntick);
    startWindow();
    poll->chbPoll()->click();
    module->command("silence on");
    poll->tmPollTimer();
    module->command("silence off");
    // Polling was on before the loss, so the return resumes it.
    poll->tmLinkTimer(); // back: polling resumed as it was
    QVERIFY(poll->chbPoll()->isChecked());

    if (byUntick) {
        poll->chbPoll()->click();
    } else {
        auto *period = control<QLineEdit>("edPoll");
        period->setFocus();
        // Typing into the period field unticks polling, like any text-changing key in
        // periodFieldKeys.
        QTest::keyClicks(period, QStringLiteral("0"));
    }
    QVERIFY(!poll->chbPoll()->isChecked());

    // Another loss and return, e.g. around a module restart: polling stays off.
    module->command("silence on");
    poll->tmLinkTimer();
    module->command("silence off");
    module->clear();
    poll->tmLinkTimer();
    // After a manual stop, a later return reloads the parameters but leaves polling off, with
    // supervision running.
    QCOMPARE(module->transactions(), (QStringList { "R1024x1", "R272x3", "R272x3" }));
    QVERIFY(!poll->chbPoll()->isChecked());
    QVERIFY(!poll->tmPoll.enabled());
    QVERIFY(poll->tmLink.enabled());
}

void TestPolling::periodField()
{
    startWindow();
    auto *period = control<QLineEdit>("edPoll");
    // The period starts at 1000 ms.
    QCOMPARE(period->text(), QStringLiteral("1000"));

    poll->chbPoll()->click();
    period->setFocus();
    period->selectAll();
    // The first text-changing key unticks polling and stops its timer, so supervision takes over
    // again.
    QTest::keyClicks(period, QStringLiteral("2"));
    QCOMPARE(period->text(), QStringLiteral("2"));
    QVERIFY(!poll->chbPoll()->isChecked());
    QVERIFY(!poll->tmPoll.enabled());
    QVERIFY(poll->tmLink.enabled());

    // The keys build up "250", and Return applies it as the interval without restarting polling.
    QTest::keyClicks(period, QStringLiteral("50"));
    QTest::keyClick(period, Qt::Key_Return);
    QCOMPARE(poll->tmPoll.interval(), 250);
    QVERIFY(!poll->chbPoll()->isChecked());

    poll->chbPoll()->click();
    // The field refuses the letter, so the text stays "250", yet the key still unticks polling.
    QTest::keyClicks(period, QStringLiteral("x"));
    QCOMPARE(period->text(), QStringLiteral("250"));
    QVERIFY(!poll->chbPoll()->isChecked());

    // An empty period shows the integer error box on Return, and the interval keeps its old value
    // of 250.
    period->clear();
    QTest::keyClick(period, Qt::Key_Return);
    QCOMPARE(boxes->texts(), QStringList { "'' is not a valid integer value." });
    QCOMPARE(poll->tmPoll.interval(), 250);
}

void TestPolling::periodFieldKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("stopsPolling");
    // Keys and modifiers are kept as int in the data table and cast back in periodFieldKeys.
    const int none = Qt::NoModifier;
    // Navigation, Escape, modifier keys alone and copy leave polling on; digits, deletions and
    // paste, which can change the text, stop it.
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << false;
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << false;
    QTest::newRow("Left") << int(Qt::Key_Left) << none << false;
    QTest::newRow("End") << int(Qt::Key_End) << none << false;
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Control alone") << int(Qt::Key_Control) << int(Qt::ControlModifier) << false;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << false;
    QTest::newRow("digit") << int(Qt::Key_5) << none << true;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << true;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << true;
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier) << true;
}

void TestPolling::periodFieldKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, stopsPolling);
    startWindow();
    auto *period = control<QLineEdit>("edPoll");
    poll->chbPoll()->click();
    period->setFocus();
    QVERIFY(poll->chbPoll()->isChecked());

    QTest::keyClick(period, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(poll->chbPoll()->isChecked(), !stopsPolling);
    QCOMPARE(poll->tmPoll.enabled(), !stopsPolling);
}

void TestPolling::periodZeroNeverPolls()
{
    startWindow();
    auto *period = control<QLineEdit>("edPoll");
    // setText bypasses the key handling, so edPollExit is called to apply the period of 0.
    period->setText(QStringLiteral("0"));
    poll->edPollExit();
    poll->chbPoll()->click();
    QVERIFY(poll->tmPoll.enabled());
    // With a period of 0 the poll timer is enabled but never ticks.
    QVERIFY(!poll->tmPoll.isActive());
    // Nothing polls, so the supervision keeps watching the link.
    QVERIFY(poll->tmLink.enabled());
    module->command("silence on");
    poll->tmLinkTimer();
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));

    // A period of 500 applied while polling is ticked starts the poll timer and stops supervision.
    period->setText(QStringLiteral("500"));
    poll->edPollExit();
    QVERIFY(poll->tmPoll.isActive());
    QVERIFY(!poll->tmLink.enabled());
}

void TestPolling::activityLampBlinks()
{
    startWindow();
    auto *lamp = control<TShape>("Shape1");
    // The start-up step has already turned the initial colour to silver.
    QCOMPARE(lamp->brushColor(), QColor(192, 192, 192));
    // Each supervision step flips the lamp between yellow and silver.
    poll->tmLinkTimer();
    QCOMPARE(lamp->brushColor(), QColor(255, 255, 0));
    poll->tmLinkTimer();
    QCOMPARE(lamp->brushColor(), QColor(192, 192, 192));
}

// The values and flags stay on the window while the link is lost, looking old; once the link is
// back the first good poll shows them current again.
void TestPolling::lostLinkMarksTheValuesOld()
{
    const QDateTime pollAt(QDate(2025, 3, 5), QTime(14, 7, 9));
    QDateTime now = pollAt;
    // The hook returns the local variable, so assigning to now moves the clock the window sees.
    platform::SetNowHook([&now] { return now; });
    // The flag and value are placed before the window starts, so the first poll reads them.
    module->poke(RegDataFlags, 0x0001);
    module->poke(RegCurrentValue, 12345);
    startWindow();
    auto *value = control<QLineEdit>("edInputCurrent");
    const QStringList allOld { "edInputCurrent", "lbInputError", "lbStatusHART_Modem", "edSSE_1" };
    poll->chbPoll()->click();
    poll->tmPollTimer();
    QCOMPARE(value->text(), QStringLiteral("12345"));
    QCOMPARE(oldLooking(), QStringList {});

    now = pollAt.addSecs(1);
    module->command("silence on");
    module->poke(RegCurrentValue, 13000);
    poll->tmPollTimer();
    // A second later the poll fails: all four controls look old, and the value keeps 12345
    // although the module now holds 13000.
    QCOMPARE(oldLooking(), allOld);
    QCOMPARE(value->text(), QStringLiteral("12345"));
    // The error label keeps its red text while it looks old.
    QCOMPARE(control<QLabel>("lbInputError")->palette().color(QPalette::WindowText),
             QColor(255, 0, 0));
    // The tooltip gives the time of the last good read, pollAt, not the failed one a second later,
    // and all four controls share the same tooltip.
    QVERIFY2(value->toolTip().contains(QStringLiteral("05.03.2025 14:07:09")),
             qPrintable(value->toolTip()));
    QCOMPARE(control<QLineEdit>("edSSE_1")->toolTip(), value->toolTip());
    QCOMPARE(control<QLabel>("lbStatusHART_Modem")->toolTip(), value->toolTip());
    // The slave boxes keep the colour of their last read under the hatching.
    QCOMPARE(control<QLineEdit>("edSSE_1")
                 ->palette()
                 .brush(QPalette::Base)
                 .textureImage()
                 .pixelColor(0, 0),
             QColor(192, 220, 192));
    now = pollAt.addSecs(2);
    // A further lost step keeps everything marked old.
    poll->tmLinkTimer();
    QCOMPARE(oldLooking(), allOld);

    // Back: the values shown are still those read before the loss, until the resumed poll.
    module->command("silence off");
    // The return resumes polling but does not refresh the values; that waits for the next poll.
    poll->tmLinkTimer();
    QVERIFY(poll->chbPoll()->isChecked());
    QCOMPARE(oldLooking(), allOld);
    QCOMPARE(value->text(), QStringLiteral("12345"));
    // The resumed poll shows the new value and removes the old look and its tooltip.
    poll->tmPollTimer();
    QCOMPARE(oldLooking(), QStringList {});
    QCOMPARE(value->text(), QStringLiteral("13000"));
    QVERIFY(value->toolTip().isEmpty());
    QVERIFY(boxes->shown.isEmpty());
}

QTEST_MAIN(TestPolling)
#include "tst_polling.moc"
