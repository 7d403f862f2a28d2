// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "hart/hartgrid.h"
#include "hart/hartparams.h"
#include "link/linkstate.h"
#include "link/moduleimage.h"
#include "link/registers.h"
#include "monitor/pollpanel.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "tempexecutable.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "common/radiogroup.h"

// The HART modem parameters dialog against the in-process module, alone and opened from the main
// menu; and the main window's HART group as its creation leaves it.
class TestHartParams : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensEmpty();
    void writeWithoutMasterIsRefused_data();
    void writeWithoutMasterIsRefused();
    void defaultsThenWrite();
    void fieldsAreRangeChecked_data();
    void fieldsAreRangeChecked();
    void readShowsWhatTheModuleHolds_data();
    void readShowsWhatTheModuleHolds();
    void failedReadChangesNoField();
    void menuOpensItEmptyWithTimersSuspended_data();
    void menuOpensItEmptyWithTimersSuspended();
    void mainWindowPreparesTheCommandHalf();

private:
    // Looks a control up among the dialog's children by object name. A missing one ends the whole
    // run through qFatal, printing the name, rather than failing a single check.
    template<typename T> T *control(const char *name) const
    {
        T *found = dialog->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    void click(const char *button)
    {
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
    }
    // Keeps only link calls with function 16 and renders each one as its first value, "=", then
    // its values joined by commas. For example, a call at 289 carrying 0, 3 and 3 becomes
    // "289=0,3,3".
    QStringList writes() const
    {
        QStringList result;
        for (const sim::LinkCall &call : fixture->link.invokes()) {
            if (call.function != 16)
                continue;
            QStringList words;
            for (uint16_t value : call.values)
                words.append(QString::number(value));
            result.append(QStringLiteral("%1=").arg(call.first) + words.join(u','));
        }
        return result;
    }
    // Index of the checked master item. It is -1 while neither is checked, which is how the dialog
    // opens.
    int master() const { return control<TRadioGroup>("rgMasterAddress")->itemIndex(); }

    // Built in init and destroyed in cleanup in reverse order, so the dialog goes before the
    // message-box catcher and the module it talks to.
    std::unique_ptr<ModuleFixture> fixture;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<TfrmHART_Params> dialog;
};

void TestHartParams::init()
{
    // The fixture is created first, so the dialog exists only while the module and the message-box
    // catcher do.
    fixture = std::make_unique<ModuleFixture>();
    boxes = std::make_unique<MessageBoxes>();
    dialog = std::make_unique<TfrmHART_Params>();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // Cleared only after the dialog is active, so each test's transactions and calls count what
    // its own clicks did, not the opening.
    fixture->clear();
}

void TestHartParams::cleanup()
{
    dialog.reset();
    boxes.reset();
    fixture.reset();
}

// The dialog as created: no version, no master chosen, empty five-character bold fields, no
// traffic with the module.
void TestHartParams::opensEmpty()
{
    QCOMPARE(dialog->objectName(), QStringLiteral("frmHART_Params"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Параметры HART-модема"));
    QVERIFY(control<QLabel>("lbHART_Version")->text().isEmpty());
    QCOMPARE(master(), -1);
    QCOMPARE(control<TRadioGroup>("rgMasterAddress")->title(), QStringLiteral("Адрес мастера"));
    QCOMPARE(control<TRadioGroup>("rgMasterAddress")->count(), 2);
    for (const char *name : { "edPollingPeriod", "edCountTries" }) {
        QLineEdit *edit = control<QLineEdit>(name);
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(edit->maxLength(), 5);
        QVERIFY(edit->font().bold());
    }
    // The buttons in one column, in their order from the top; the two items side by side.
    const char *buttons[]
        = { "btWriteHART_Params", "btReadHART_Params", "btnSetByDefault", "Button1" };
    const QStringList captions { "Записать", "Считать", "По умолчанию", "Закрыть" };
    // Four names against four captions. Each button shares the first one's x and starts below the
    // previous button's bottom edge.
    for (int i = 0; i < 4; ++i) {
        QPushButton *button = control<QPushButton>(buttons[i]);
        QCOMPARE(button->text(), captions[i]);
        QCOMPARE(button->x(), control<QPushButton>(buttons[0])->x());
        if (i > 0)
            QVERIFY(button->y() > control<QPushButton>(buttons[i - 1])->geometry().bottom());
    }
    // The check relies on findChildren returning the two items in the order they were created.
    const auto items = control<TRadioGroup>("rgMasterAddress")->findChildren<QRadioButton *>();
    QCOMPARE(items[0]->text(), QStringLiteral("Первичный"));
    QCOMPARE(items[1]->text(), QStringLiteral("Вторичный"));
    QCOMPARE(items[0]->y(), items[1]->y());
    QVERIFY(fixture->transactions().isEmpty());
}

// The refusal does not depend on the period. Even "0", which fails its own range check, brings
// only the master message, so the master is checked first.
void TestHartParams::writeWithoutMasterIsRefused_data()
{
    QTest::addColumn<QString>("period");
    QTest::newRow("fields empty") << "";
    QTest::newRow("period also bad") << "0";
    QTest::newRow("fields good") << "3";
}

void TestHartParams::writeWithoutMasterIsRefused()
{
    QFETCH(QString, period);
    control<QLineEdit>("edPollingPeriod")->setText(period);
    control<QLineEdit>("edCountTries")->setText(QStringLiteral("3"));
    QPushButton *write = control<QPushButton>("btWriteHART_Params");
    // Focus is placed on the button beforehand so the test can see that the refusal leaves it
    // there.
    write->setFocus();
    click("btWriteHART_Params");

    QCOMPARE(boxes->texts(), QStringList { "Не задан адрес мастера!" });
    QVERIFY(write->hasFocus());
    QVERIFY(fixture->transactions().isEmpty());
    QVERIFY(dialog->isVisible());
}

// Defaults fill master 0, period 3 and tries 3 without touching the link. The write then sends
// them as one call at 289 in that order and reads no version.
void TestHartParams::defaultsThenWrite()
{
    click("btnSetByDefault");
    QCOMPARE(master(), 0);
    QCOMPARE(control<QLineEdit>("edPollingPeriod")->text(), QStringLiteral("3"));
    QCOMPARE(control<QLineEdit>("edCountTries")->text(), QStringLiteral("3"));
    QVERIFY(fixture->transactions().isEmpty());

    click("btWriteHART_Params");
    QCOMPARE(boxes->texts(), QStringList {});
    QCOMPARE(writes(), QStringList { "289=0,3,3" });
    QCOMPARE(control<QLabel>("lbHART_Version")->text(), QString());
}

// Period must be 1 to 255 and tries 3 to 20. "abc" with tries 2 shows only the period message, so
// checking stops at the first bad field.
void TestHartParams::fieldsAreRangeChecked_data()
{
    QTest::addColumn<bool>("secondary");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("tries");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("written");

    const QString periodText
        = QStringLiteral("Значение периода поллинга должно составлять от 1 до 255 мин!");
    const QString triesText
        = QStringLiteral("Значение количества переспросов должно составлять от 3 до 20!");
    QTest::newRow("period 0") << false << "0"
                              << "3" << periodText << "";
    QTest::newRow("period 256") << false << "256"
                                << "3" << periodText << "";
    QTest::newRow("period empty") << false << ""
                                  << "3" << periodText << "";
    QTest::newRow("period and tries bad") << false << "abc"
                                          << "2" << periodText << "";
    QTest::newRow("tries 2") << false << "1"
                             << "2" << triesText << "";
    QTest::newRow("tries 21") << false << "1"
                              << "21" << triesText << "";
    QTest::newRow("period 1, tries 3") << false << "1"
                                       << "3"
                                       << ""
                                       << "289=0,1,3";
    QTest::newRow("period 255, tries 20") << false << "255"
                                          << "20"
                                          << ""
                                          << "289=0,255,20";
    // "$10" is taken as 16, with secondary giving master 1, so the call reads "289=1,7,16".
    QTest::newRow("secondary, $10 tries") << true << "7"
                                          << "$10"
                                          << ""
                                          << "289=1,7,16";
}

void TestHartParams::fieldsAreRangeChecked()
{
    QFETCH(bool, secondary);
    QFETCH(QString, period);
    QFETCH(QString, tries);
    QFETCH(QString, message);
    QFETCH(QString, written);

    control<TRadioGroup>("rgMasterAddress")->setItemIndex(secondary ? 1 : 0);
    control<QLineEdit>("edPollingPeriod")->setText(period);
    control<QLineEdit>("edCountTries")->setText(tries);
    click("btWriteHART_Params");

    // At most one message per click; an empty column means none at all.
    QCOMPARE(boxes->texts(), message.isEmpty() ? QStringList {} : QStringList { message });
    QCOMPARE(writes(), written.isEmpty() ? QStringList {} : QStringList { written });
    // Focus goes to the field whose message was shown.
    if (message.startsWith(QStringLiteral("Значение периода")))
        QVERIFY(control<QLineEdit>("edPollingPeriod")->hasFocus());
    else if (!message.isEmpty())
        QVERIFY(control<QLineEdit>("edCountTries")->hasFocus());
    // What the engineer typed stays.
    QCOMPARE(control<QLineEdit>("edPollingPeriod")->text(), period);
    QCOMPARE(control<QLineEdit>("edCountTries")->text(), tries);
}

// Read values are shown without the write's range checks. Master 2 selects the secondary item, and
// period 0 appears as "0".
void TestHartParams::readShowsWhatTheModuleHolds_data()
{
    QTest::addColumn<quint16>("master");
    QTest::addColumn<quint16>("period");
    QTest::addColumn<int>("item");

    QTest::newRow("primary") << quint16(0) << quint16(3) << 0;
    QTest::newRow("secondary") << quint16(1) << quint16(255) << 1;
    QTest::newRow("2 reads as secondary, period 0 as it is") << quint16(2) << quint16(0) << 1;
}

void TestHartParams::readShowsWhatTheModuleHolds()
{
    QFETCH(quint16, master);
    QFETCH(quint16, period);
    QFETCH(int, item);

    // Retry count 40000 lies outside 3 to 20, yet must still appear as typed by the module.
    fixture->poke(RegHartVersion, 65535);
    fixture->poke(RegHartMasterAddress, master);
    fixture->poke(RegHartPollingPeriod, period);
    fixture->poke(RegHartRetryCount, 40000);
    click("btReadHART_Params");

    QCOMPARE(boxes->texts(), QStringList {});
    // One register at 288 for the version, then three at 289, the same block the write fills.
    QCOMPARE(fixture->transactions(), (QStringList { "R288x1", "R289x3" }));
    QCOMPARE(control<QLabel>("lbHART_Version")->text(), QStringLiteral("65535"));
    QCOMPARE(this->master(), item);
    QCOMPARE(control<QLineEdit>("edPollingPeriod")->text(), QString::number(period));
    QCOMPARE(control<QLineEdit>("edCountTries")->text(), QStringLiteral("40000"));
}

// Defaults, then period 9, give the fields something a failed read could overwrite.
void TestHartParams::failedReadChangesNoField()
{
    click("btnSetByDefault");
    control<QLineEdit>("edPollingPeriod")->setText(QStringLiteral("9"));
    // The version is read; every try of the block is refused.
    SetLinkStateSink([this](qint32 code) {
        if (code == 0)
            fixture->command("exception 2 3");
    });
    click("btReadHART_Params");

    QCOMPARE(boxes->shown.size(), 1);
    // The block read is tried three times before failing. The version read succeeded, yet neither
    // the label nor ModuleImage keeps its value.
    QCOMPARE(fixture->transactions(), (QStringList { "R288x1", "R289x3", "R289x3", "R289x3" }));
    QVERIFY(control<QLabel>("lbHART_Version")->text().isEmpty());
    QCOMPARE(master(), 0);
    QCOMPARE(control<QLineEdit>("edPollingPeriod")->text(), QStringLiteral("9"));
    QCOMPARE(control<QLineEdit>("edCountTries")->text(), QStringLiteral("3"));
    QCOMPARE(ModuleImage.hartVersion, quint16(0));
}

void TestHartParams::menuOpensItEmptyWithTimersSuspended_data()
{
    QTest::addColumn<bool>("polling");
    QTest::newRow("polling") << true;
    QTest::newRow("supervision") << false;
}

// The dialog is opened from the main window's menu with hotlink on and either polling or
// supervision checked. The test checks that both timers stop while it is open and that the checked
// one runs again after it closes.
void TestHartParams::menuOpensItEmptyWithTimersSuspended()
{
    QFETCH(bool, polling);
    // The test's own dialog is destroyed so that frmHART_Params can only be the one the menu
    // opens.
    dialog.reset();
    TempExecutable exe;
    TfrmMain window;
    TPollPanel *poll = window.pollPanel();
    poll->cbUseHotlink()->setChecked(true);
    poll->chbPoll()->setChecked(polling);
    QAction *item = window.findChild<QAction *>(QStringLiteral("miHART_Params"));
    QVERIFY(item->isEnabled());

    // First opening: defaults typed, then closed with "Закрыть" unwritten; the second opening
    // shows empty fields again.
    QStringList seen;
    // trigger() returns only after the dialog closes, so a zero-delay timer queued just before it
    // inspects and closes the dialog from inside.
    auto inspect = [&](bool typeDefaults) {
        // typeDefaults is captured by value; everything else, seen included, is captured by
        // reference.
        QTimer::singleShot(0, [&, typeDefaults] {
            QVERIFY(frmHART_Params);
            seen.append(
                QStringLiteral("%1 %2 %3 %4")
                    .arg(poll->tmPoll.enabled())
                    .arg(poll->tmLink.enabled())
                    .arg(frmHART_Params->findChild<TRadioGroup *>()->itemIndex())
                    .arg(frmHART_Params->findChild<QLineEdit *>("edPollingPeriod")->text()));
            if (typeDefaults)
                frmHART_Params->findChild<QPushButton *>("btnSetByDefault")->click();
            // "Закрыть" closes without writing, so the typed defaults never reach the module.
            frmHART_Params->findChild<QPushButton *>("Button1")->click();
        });
        item->trigger();
    };
    inspect(true);
    QVERIFY(!frmHART_Params);
    inspect(false);

    // Each opening saw both timers off, no master chosen and an empty period. The defaults typed
    // on the first opening did not carry over to the second.
    QCOMPARE(seen, (QStringList { "0 0 -1 ", "0 0 -1 " }));
    QVERIFY(!frmHART_Params);
    // After closing, only the timer of the chosen mode runs again.
    QCOMPARE(poll->tmPoll.enabled(), polling);
    QCOMPARE(poll->tmLink.enabled(), !polling);
    QVERIFY(writes().isEmpty());
}

// The main window's creation ends with both HART grids prepared, and the command half stands
// below the modem status rows inside the HART group.
void TestHartParams::mainWindowPreparesTheCommandHalf()
{
    // The window is created without being shown, so the grid checks see only what creation set.
    dialog.reset();
    TempExecutable exe;
    TfrmMain window;
    auto *group = window.findChild<QGroupBox *>(QStringLiteral("gbHartInfo"));
    QVERIFY(group);
    for (const char *name : { "sgTransferedBuffer", "sgReceivedBuffer" }) {
        auto *grid = group->findChild<THartGrid *>(QLatin1String(name));
        QVERIFY2(grid, name);
        // Twenty-six columns. Column 0 holds the "ПОЗ." and "ЗН. (H)" headings, and the last
        // column is headed "24".
        QCOMPARE(grid->colCount(), 26);
        QCOMPARE(grid->cell(0, 0), QStringLiteral("ПОЗ."));
        QCOMPARE(grid->cell(0, 1), QStringLiteral("ЗН. (H)"));
        QCOMPARE(grid->cell(25, 0), QStringLiteral("24"));
    }
    // Only the transferred grid is checked for being disabled; the received grid's state is not
    // asserted.
    QVERIFY(!group->findChild<THartGrid *>(QStringLiteral("sgTransferedBuffer"))->isEnabled());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // True when both widgets exist and the top of the lower one lies below the bottom of the upper
    // one, both measured in the group's coordinates.
    auto below = [group](const char *upper, const char *lower) {
        const QWidget *a = group->findChild<QWidget *>(QLatin1String(upper));
        const QWidget *b = group->findChild<QWidget *>(QLatin1String(lower));
        return a && b
            && b->mapTo(group, QPoint()).y() > a->mapTo(group, QPoint(0, a->height())).y();
    };
    QVERIFY(below("edSSE_1", "edSlaveAddress"));
    QVERIFY(below("lbStatusHART_Modem", "edSlaveAddress"));
}

// Runs init before and cleanup after every test function and every data row, so each one gets a
// fresh fixture and dialog.
QTEST_MAIN(TestHartParams)
#include "tst_hartparams.moc"
