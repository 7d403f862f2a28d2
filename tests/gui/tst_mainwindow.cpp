// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "app/parcom.h"
#include "link/linklibrary.h"
#include "monitor/pollpanel.h"
#include "trend/trendwindow.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "showwindow.h"
#include "tempexecutable.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

// The main window's frame: start-up, menus, the port line, the timers around dialogs.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void menuHasEveryItemInOrder();
    void startUpWithPortOpen();
    void startUpWithPortThatFailsToOpen();
    void windowIsPaintedBeforeStartUpReads();
    void portLineShowsUnknownParityAsNumber();
    void dialogsResumeTimers_data();
    void dialogsResumeTimers();
    void stayOnTopFollowsCheckBox();
    void uncaughtLinkErrorReachesTopLevelDisplay();
    void trendMadeAtFirstOpeningWithEveryPoll();
    void menuBarOpensFromTheKeyboard_data();
    void menuBarOpensFromTheKeyboard();
    void portLineSaysWhenTheDeviceIsGone_data();
    void portLineSaysWhenTheDeviceIsGone();
};

namespace {
// Reads the port line from the label named StatusPanel, which is the text every port-line
// comparison below checks.
QString portLine(const TfrmMain &window)
{
    return window.findChild<QLabel *>(QStringLiteral("StatusPanel"))->text();
}

// Paint events of the window's central area, and how many had happened when the first register
// access began.
int paints = 0;
// Stays -1 until the first register access, so a value of 0 or more shows that an access happened
// and how many paints came before it.
int paintsAtFirstAccess = -1;

// Records the paint count only on its first call and then forwards every call unchanged to the
// simulated link, so the module fixture still sees and logs each transaction.
int32_t KALVEX_CALL countingInvoke(uint8_t station, uint8_t function, uint16_t first,
                                   uint16_t count, uint16_t *data)
{
    if (paintsAtFirstAccess < 0)
        paintsAtFirstAccess = paints;
    return sim::InProcessLink::entryPoints().invoke_modb(station, function, first, count, data);
}

// Counts Paint events of whatever it is installed on, into the file-level counter.
class PaintCounter : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The base filter returns false, so the paint still reaches the widget; the counter only
        // observes.
        return QObject::eventFilter(watched, event);
    }
};

// A link library that describes its failures, as ours does: it has no more to say here.
int32_t KALVEX_CALL noFailureDescription(KalvexFailure *)
{
    // Binding any failure-description function marks the link library as ours in
    // portLineSaysWhenTheDeviceIsGone; this one adds nothing to the failure.
    return 0;
}

// Flattens a menu into "objectName=text" entries, with "-" for separators, so one comparison
// checks names, captions and order together.
QStringList menuItems(const QMenu *menu)
{
    QStringList items;
    for (const QAction *action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("-")
                                           : action->objectName() + u'=' + action->text());
    return items;
}
} // namespace

void TestMainWindow::menuHasEveryItemInOrder()
{
    TempExecutable exe;
    ModuleFixture module;
    MessageBoxes boxes;
    TfrmMain window;

    QCOMPARE(window.windowTitle(), QStringLiteral("VK280_View"));
    const QMenuBar *bar = window.findChild<QMenuBar *>(QStringLiteral("MainMenu1"));
    QVERIFY(bar);
    QStringList top;
    for (const QAction *action : bar->actions())
        top.append(action->text());
    // The engineer's own tools sit in a menu of their own before "О программе".
    QCOMPARE(top, (QStringList { "Команды", "Порт", "Измерения", "О программе" }));
    // The fourth top-level entry is a plain action with no submenu.
    QCOMPARE(bar->actions()[3]->objectName(), QStringLiteral("miAbout"));
    QVERIFY(!bar->actions()[3]->menu());
    QCOMPARE(menuItems(bar->actions()[0]->menu()),
             (QStringList { "miModPars=Служебные параметры модуля...",
                            "miHART_Params=Параметры HART-модема ...", "-",
                            "miReset=Рестарт модуля", "-", "miCalib=Калибровка...",
                            "miAccuracyCheck=Проверка точности…", "miHistory=История модулей…" }));
    QCOMPARE(menuItems(bar->actions()[1]->menu()),
             (QStringList { "miComPars=Настройки...", "-", "miBusScan=&Поиск модулей…",
                            "miTrafficMonitor=&Журнал обмена…", "miRegisters=Регистры модуля…", "-",
                            "miConfigSave=Сохранить конфигурацию модуля…",
                            "miConfigCompare=Сравнить с модулем…",
                            "miConfigApply=Записать конфигурацию в модуль…" }));
    QCOMPARE(menuItems(bar->actions()[2]->menu()),
             (QStringList { "miTrend=&Тренд", "miRecord=&Запись в файл…" }));
    QVERIFY(window.findChild<QAction *>(QStringLiteral("miReset"))->isEnabled());
    QVERIFY(window.findChild<QAction *>(QStringLiteral("miComPars"))->isEnabled());
    QVERIFY(boxes.shown.isEmpty());
}

void TestMainWindow::startUpWithPortOpen()
{
    TempExecutable exe;
    ModuleFixture module;
    MessageBoxes boxes;
    TfrmMain window;
    // The panel is owned by the window and lives as long as it does.
    TPollPanel *poll = window.pollPanel();

    // With no settings file the port line shows the default port, baud, parity and address.
    // Opening the port sets one timeout of 500.
    QCOMPARE(portLine(window), QStringLiteral("Открыт COM1  19200 бод Even Адрес 1"));
    QCOMPARE(module.timeouts(), QList<int> { 500 });
    QVERIFY(poll->cbUseHotlink()->isChecked());
    // Construction opens the port but starts neither timer; they start only when the window is
    // shown.
    QVERIFY(!poll->tmPoll.enabled());
    QVERIFY(!poll->tmLink.enabled());
    QVERIFY(!window.findChild<QCheckBox *>(QStringLiteral("chbxFormTop"))->isChecked());

    // Clears the log so that only the transactions caused by showing the window are compared.
    module.clear();
    QVERIFY(ShowMainWindow(window));
    // The operating parameters are read once, then one supervision step probes at once.
    QCOMPARE(module.transactions(), (QStringList { "R272x3", "R1024x1" }));
    QVERIFY(poll->tmLink.enabled());
    QCOMPARE(poll->tmLink.interval(), 1000);
    QVERIFY(!poll->tmPoll.enabled());
    QVERIFY(boxes.shown.isEmpty());
    // Start-up reads settings but never writes a settings file.
    QVERIFY(!QFile::exists(exe.settingsFile()));
}

void TestMainWindow::startUpWithPortThatFailsToOpen()
{
    TempExecutable exe;
    ModuleFixture module;
    // Makes opening COM1 fail with the given result, so construction reports the error and leaves
    // the port closed.
    module.link.setInitCommResult("COM1", 3);
    MessageBoxes boxes;
    TfrmMain window;
    TPollPanel *poll = window.pollPanel();

    QCOMPARE(boxes.texts(), QStringList { "Невозможно открыть COM1" });
    QCOMPARE(boxes.shown[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(boxes.shown[0].icon, platform::MsgIcon::Error);
    QCOMPARE(boxes.shown[0].owner, nullptr);
    QCOMPARE(portLine(window), QStringLiteral("Закрыт COM1  19200 бод Even Адрес 1"));
    // No timeout is set because the port never opened, and supervision starts unchecked.
    QVERIFY(module.timeouts().isEmpty());
    QVERIFY(!poll->cbUseHotlink()->isChecked());

    QVERIFY(ShowMainWindow(window));
    QVERIFY(!poll->tmLink.enabled());
    QVERIFY(!poll->tmPoll.enabled());
    // Showing the window adds no second error box.
    QCOMPARE(boxes.shown.size(), 1);
}

void TestMainWindow::windowIsPaintedBeforeStartUpReads()
{
    TempExecutable exe;
    ModuleFixture module;
    // Copies the simulator's entry points and swaps only the register access, so every other call
    // still goes to the simulator.
    KalvexEntryPoints counting = sim::InProcessLink::entryPoints();
    counting.invoke_modb = countingInvoke;
    BindLinkLibrary(counting);
    MessageBoxes boxes;
    TfrmMain window;
    PaintCounter counter;
    // Paints are counted on the central area only.
    window.centralWidget()->installEventFilter(&counter);
    // These counters are file-level and outlive each test, so they are reset here.
    paints = 0;
    paintsAtFirstAccess = -1;
    module.clear();

    window.show();
    // Showing alone reads nothing; the reads start inside ShowMainWindow.
    QVERIFY(module.transactions().isEmpty());
    QVERIFY(ShowMainWindow(window));
    // The same reads in the same order as ever, only after the first paint.
    QCOMPARE(module.transactions(), (QStringList { "R272x3", "R1024x1" }));
    // A value above zero means at least one paint happened before the first access. A value of -1
    // would mean no access happened at all.
    QVERIFY(paintsAtFirstAccess > 0);
}

void TestMainWindow::portLineShowsUnknownParityAsNumber()
{
    TempExecutable exe;
    // Parity 7 has no name, so the port line prints it as the raw number.
    exe.writeSettings("[Port]\nName=COM2\nBaud=9600\nParity=7\n[Station]\nAddress=12\n");
    ModuleFixture module;
    MessageBoxes boxes;
    TfrmMain window;
    QCOMPARE(portLine(window), QStringLiteral("Открыт COM2  9600 бод 7 Адрес 12"));
}

void TestMainWindow::dialogsResumeTimers_data()
{
    QTest::addColumn<bool>("polling");
    QTest::addColumn<bool>("hotlink");
    QTest::newRow("polling") << true << true;
    QTest::newRow("supervision") << false << true;
    QTest::newRow("neither") << false << false;
}

void TestMainWindow::dialogsResumeTimers()
{
    QFETCH(bool, polling);
    QFETCH(bool, hotlink);
    TempExecutable exe;
    ModuleFixture module;
    MessageBoxes boxes;
    TfrmMain window;
    TPollPanel *poll = window.pollPanel();
    poll->cbUseHotlink()->setChecked(hotlink);
    poll->chbPoll()->setChecked(polling);

    bool suspended = false;
    // Runs inside the modal loop that triggering the action opens. It records whether both timers
    // were stopped while the dialog was up, then rejects the dialog so that trigger() returns.
    QTimer::singleShot(0, [&] {
        suspended = !poll->tmPoll.enabled() && !poll->tmLink.enabled();
        QVERIFY(ParCOM);
        ParCOM->reject();
    });
    window.findChild<QAction *>(QStringLiteral("miComPars"))->trigger();

    QVERIFY(suspended);
    // The dialog pointer is cleared once the dialog closes.
    QVERIFY(!ParCOM);
    QCOMPARE(poll->tmPoll.enabled(), polling);
    // Polling and supervision are exclusive. In the "polling" row only the poll timer resumes; in
    // "supervision" only the link timer; in "neither" neither does.
    QCOMPARE(poll->tmLink.enabled(), hotlink && !polling);
}

void TestMainWindow::stayOnTopFollowsCheckBox()
{
    TempExecutable exe;
    ModuleFixture module;
    MessageBoxes boxes;
    TfrmMain window;
    window.show();
    auto *top = window.findChild<QCheckBox *>(QStringLiteral("chbxFormTop"));
    // Changing window flags hides a Qt widget, so the visibility checks show the window is shown
    // again after each toggle.
    top->setChecked(true);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());
    top->setChecked(false);
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());
}

void TestMainWindow::uncaughtLinkErrorReachesTopLevelDisplay()
{
    TempExecutable exe;
    ModuleFixture module;
    MessageBoxes boxes;
    TfrmMain window;
    // Tells the simulated module to answer with an exception. The resulting box carries the window
    // title as its caption, showing it was reported at top level, with no sleeps recorded.
    module.command("exception 1 3");
    window.findChild<QAction *>(QStringLiteral("miReset"))->trigger();
    QCOMPARE(boxes.texts(), QStringList { "Недопустимая функция." });
    QCOMPARE(boxes.shown[0].caption, QStringLiteral("VK280_View"));
    QCOMPARE(boxes.shown[0].icon, platform::MsgIcon::Error);
    QVERIFY(module.sleeps.isEmpty());
}

// The trend window is made when first opened, and still shows the polls from before.
void TestMainWindow::trendMadeAtFirstOpeningWithEveryPoll()
{
    TempExecutable exe;
    ModuleFixture module;
    MessageBoxes boxes;
    TfrmMain window;
    QVERIFY(ShowMainWindow(window));
    TPollPanel *poll = window.pollPanel();
    const QList<quint16> currents { 4000, 12000, 20000, 7000 };
    // Three polls happen before the trend window exists; the fourth comes after it opens.
    for (quint16 current : currents.first(3)) {
        module.poke(1026, current);
        poll->tmPollTimer();
    }
    // Until miTrend is triggered no trend window exists.
    QVERIFY(!window.findChild<TTrendWindow *>());

    window.findChild<QAction *>(QStringLiteral("miTrend"))->trigger();
    const auto *trend = window.findChild<TTrendWindow *>();
    QVERIFY(trend);
    QVERIFY(trend->isVisible());
    module.poke(1026, currents.last());
    poll->tmPollTimer();
    QList<quint16> drawn;
    for (const TrendPoint &point : trend->ring())
        drawn.append(point.current);
    // All four currents are in the ring, in order, so the window was filled with the earlier polls
    // when it was made.
    QCOMPARE(drawn, currents);
    QVERIFY(boxes.shown.isEmpty());
}

void TestMainWindow::menuBarOpensFromTheKeyboard_data()
{
    QTest::addColumn<QList<int>>("keys"); // pressed and released in turn; a negative: held
    QTest::addColumn<bool>("opens");
    QTest::newRow("F10") << QList<int> { Qt::Key_F10 } << true;
    QTest::newRow("Alt alone") << QList<int> { Qt::Key_Alt } << true;
    QTest::newRow("Alt with another key") << QList<int> { -Qt::Key_Alt, Qt::Key_X } << false;
    QTest::newRow("Tab") << QList<int> { Qt::Key_Tab } << false;
}

void TestMainWindow::menuBarOpensFromTheKeyboard()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, opens);
    TempExecutable exe;
    ModuleFixture module;
    MessageBoxes boxes;
    TfrmMain window;
    QVERIFY(ShowMainWindow(window));
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Falls back to the window when no widget has focus.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;

    for (int key : keys) {
        // A negative key is only pressed, with Alt held, and stays down until the loop ends.
        if (key < 0) {
            QTest::keyPress(focus, Qt::Key(-key), Qt::AltModifier);
            continue;
        }
        // Keys pressed while Alt is held carry the Alt modifier. Alt's own press carries Alt, but
        // its release carries none, as real key events do.
        const Qt::KeyboardModifiers held
            = keys.first() < 0 || key == Qt::Key_Alt ? Qt::AltModifier : Qt::NoModifier;
        QTest::keyPress(focus, Qt::Key(key), held);
        QTest::keyRelease(focus, Qt::Key(key), key == Qt::Key_Alt ? Qt::NoModifier : held);
    }
    // Releases the held key last. For {-Alt, X}: Alt goes down, X is pressed and released with
    // Alt, then Alt goes up.
    if (keys.first() < 0)
        QTest::keyRelease(focus, Qt::Key(-keys.first()), Qt::NoModifier);

    // An opened menu bar shows its first menu as the active popup.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(menu != nullptr, opens);
    if (menu) {
        QCOMPARE(menu->title(), QStringLiteral("Команды"));
        // Closes the popup so that it does not stay open.
        menu->close();
    }
}

void TestMainWindow::portLineSaysWhenTheDeviceIsGone_data()
{
    QTest::addColumn<bool>("ourLibrary");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("whileFailing");
    const QString open = QStringLiteral("Открыт COM1  19200 бод Even Адрес 1");
    const QString gone = QStringLiteral("Нет устройства COM1  19200 бод Even Адрес 1");
    // Only code 20 coming from our library reads as the device gone. Code 14, or code 20 from a
    // library with no failure description bound, leaves the line reading "open".
    QTest::newRow("device gone") << true << 20 << gone;
    QTest::newRow("no answer") << true << 14 << open;
    QTest::newRow("code 20 of another library") << false << 20 << open;
}

void TestMainWindow::portLineSaysWhenTheDeviceIsGone()
{
    QFETCH(bool, ourLibrary);
    QFETCH(int, code);
    QFETCH(QString, whileFailing);
    TempExecutable exe;
    ModuleFixture module;
    MessageBoxes boxes;
    // Without this binding the library counts as another's, and code 20 is not read as the device
    // gone.
    if (ourLibrary)
        BindLinkFailureDescription(&noFailureDescription);
    TfrmMain window;
    QVERIFY(ShowMainWindow(window));
    TPollPanel *poll = window.pollPanel();
    // Turns polling on, so the supervision step follows the failed poll.
    poll->chbPoll()->click();

    // Three tries of the poll, then the two probes of the supervision step that follows.
    module.link.failNext(5, code);
    // Calling the timer slot directly runs one poll synchronously, with its retries.
    poll->tmPollTimer();
    QCOMPARE(portLine(window), whileFailing);

    // The device back: the next good access says so.
    poll->tmLinkTimer();
    QCOMPARE(portLine(window), QStringLiteral("Открыт COM1  19200 бод Even Адрес 1"));
}

// Creates the application object and runs each private slot as a test.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
