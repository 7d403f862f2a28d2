// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "diagnostics/traffic/trafficmodel.h"
#include "diagnostics/traffic/trafficmonitor.h"
#include "link/linklibrary.h"
#include "link/traffic.h"
#include "monitor/pollpanel.h"
#include "platform/filedialog.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "showwindow.h"
#include "tempexecutable.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

// "Журнал обмена" beside the polling main window, against the in-process module.
class TestTrafficMonitor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pollingWithFaults();
    void framesShownInHex();
    void shownAtTheRefreshTick();
    void pauseAndCloseStopListening();
    void clearEmptiesRowsAndCounters();
    void saveAsCsv_data();
    void saveAsCsv();

private:
    // Looks up a child of the monitor by its object name and type; findChild gives null when no
    // child of that type has that name.
    template<typename T> T *control(const char *name)
    {
        return monitor->findChild<T *>(QLatin1String(name));
    }
    // Runs the refresh tick before reading, because the counters only change on the tick (see
    // shownAtTheRefreshTick); without it a label would still show its value from before the latest
    // polls.
    QString label(const char *name)
    {
        monitor->tmRefreshTimer();
        return control<QLabel>(name)->text();
    }
    // The rows after the refresh tick that shows what came in.
    QStringList rows() const;
    // The table as shown: the text of one cell.
    QString cell(int row, TrafficModel::Column column);

    // Created in this order by init and reset in reverse order by cleanup, so the window goes
    // before the message boxes, the module and the temporary executable.
    std::unique_ptr<TempExecutable> exe;
    std::unique_ptr<ModuleFixture> module;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<TfrmMain> window;
    // Not owned here: it is whatever ShowTrafficMonitor returned for the current window, and init
    // sets it again for each test.
    TTrafficMonitor *monitor = nullptr;
};

namespace {
// A library that hands the bytes of each call to its listener: the module's own transaction,
// then an exception reply on the wire whatever the call was.
invoke_modb_fn moduleTransaction = nullptr;
// Null until the monitor binds a listener through listenFrames; framesShownInHex checks that it is
// null again once the monitor closes.
kalvex_frame_listener_fn frameListener = nullptr;

// Keeps only the listener; the second argument is ignored.
void KALVEX_CALL listenFrames(kalvex_frame_listener_fn listener, void *)
{
    frameListener = listener;
}

// Runs the module's own transaction first and returns its code unchanged, so polling and the rows
// behave as without frames; only then are the fixed request and reply handed to the listener.
int32_t KALVEX_CALL transactionWithFrames(uint8_t station, uint8_t function, uint16_t first,
                                          uint16_t count, uint16_t *data)
{
    const int32_t code = moduleTransaction(station, function, first, count, data);
    // Only the first two bytes come from the call, station and function; the rest of the request
    // and the whole reply are the same for every call.
    const uint8_t request[] = { station, function, 0x04, 0x00, 0x00, 0x03, 0x04, 0xFB };
    const uint8_t reply[] = { 0x01, 0x83, 0x02, 0xC0, 0xF1 };
    // With no listener bound the frames are dropped and only the call's code is returned.
    if (frameListener) {
        const KalvexFrame frame { request, sizeof request, reply, sizeof reply, 0, 0 };
        frameListener(&frame, nullptr);
    }
    return code;
}
} // namespace

void TestTrafficMonitor::init()
{
    exe = std::make_unique<TempExecutable>();
    module = std::make_unique<ModuleFixture>();
    boxes = std::make_unique<MessageBoxes>();
    window = std::make_unique<TfrmMain>();
    QVERIFY(ShowMainWindow(*window));
    // Timers suspended so the only polls are those the tests start with btPollClick, which keeps
    // the exact row counts below true.
    window->SuspendTimers();
    module->clear();
    // The monitor is shown after the module is cleared, so its log starts from a module in its
    // initial state.
    monitor = ShowTrafficMonitor(window.get());
    QVERIFY(QTest::qWaitForWindowExposed(monitor));
}

void TestTrafficMonitor::cleanup()
{
    // The save hook is cleared first because saveAsCsv's hook captures that test's local variables
    // by reference, and they no longer exist after it ends.
    platform::SetSaveFileHook({});
    window.reset();
    boxes.reset();
    module.reset();
    exe.reset();
}

// Reads the model's log, not the table, and writes each record as "function firstxcount ccode
// ttry"; "3 1024x3 c0 t1" is function 3 on 3 registers from 1024, code 0, first try.
QStringList TestTrafficMonitor::rows() const
{
    monitor->tmRefreshTimer();
    QStringList result;
    const TrafficLog &log = monitor->model().log();
    for (int row = 0; row < log.size(); ++row) {
        const TrafficRecord &r = log.at(row);
        result.append(QStringLiteral("%1 %2x%3 c%4 t%5")
                          .arg(r.function)
                          .arg(r.first)
                          .arg(r.count)
                          .arg(r.code)
                          .arg(r.tryNumber));
    }
    return result;
}

QString TestTrafficMonitor::cell(int row, TrafficModel::Column column)
{
    // Goes through the table view's own model, so the text is the cell as displayed, with its
    // wording and formatting.
    const QAbstractItemModel *shown = control<QTableView>("tvTraffic")->model();
    return shown->index(row, column).data().toString();
}

// Each btPollClick is one poll cycle; a cycle without faults logs three rows: 1024x3, 768x1 and
// 769x1.
void TestTrafficMonitor::pollingWithFaults()
{
    TPollPanel *poll = window->pollPanel();
    // Register 1026 is the last of the three read from 1024, so 12000 ends up as the last value in
    // row 0.
    module->poke(1026, 12000);
    poll->btPollClick();
    // One CRC fault: row 3 carries code 17, and tries 2 and 3 of the same read follow in rows 4
    // and 5.
    module->command("crc 1");
    poll->btPollClick();
    // The exception shows as code 6 in row 8, again followed by tries 2 and 3.
    module->command("exception 6 1");
    poll->btPollClick();
    // The cable pulled: three tries of the first read, then the supervision's two probes.
    module->command("silence on");
    poll->btPollClick();

    QCOMPARE(rows(),
             // After a failed read of three registers each read of three counts once a second one
             // agrees with it; the reads of one register are not asked twice.
             QStringList({ "3 1024x3 c0 t1", "3 768x1 c0 t1", "3 769x1 c0 t1", "3 1024x3 c17 t1",
                           "3 1024x3 c0 t2", "3 1024x3 c0 t3", "3 768x1 c0 t1", "3 769x1 c0 t1",
                           "3 1024x3 c6 t1", "3 1024x3 c0 t2", "3 1024x3 c0 t3", "3 768x1 c0 t1",
                           "3 769x1 c0 t1", "3 1024x3 c14 t1", "3 1024x3 c14 t2", "3 1024x3 c14 t3",
                           "3 1024x1 c14 t1", "3 1024x1 c14 t1" }));
    // Worked from the rows: 18 in all; code 0 in rows 0–2, 4–7 and 9–12 makes 11 answered; code 14
    // in rows 13–17 makes 5 without an answer; one code 17 and one code 6.
    QCOMPARE(label("lbRequests"), QStringLiteral("18"));
    QCOMPARE(label("lbAnswered"), QStringLiteral("11"));
    QCOMPARE(label("lbNoAnswer"), QStringLiteral("5"));
    QCOMPARE(label("lbCrc"), QStringLiteral("1"));
    // The exception total, then a count for each exception code.
    QCOMPARE(label("lbExceptions"), QStringLiteral("1 (код 6: 1)"));
    QCOMPARE(label("lbOther"), QStringLiteral("0"));
    // Three times with decimal commas and no points, which is checked in the next two lines.
    QVERIFY(label("lbResponseTime").startsWith(QStringLiteral("мин ")));
    // Three times, each with a decimal comma like the rest of the window.
    QCOMPARE(label("lbResponseTime").count(u','), 3);
    QVERIFY(!label("lbResponseTime").contains(u'.'));
    // The row count label includes the 18 logged rows.
    QVERIFY(label("lbRows").contains(QStringLiteral("18")));

    QCOMPARE(cell(0, TrafficModel::Function), QStringLiteral("3 чтение"));
    // The values cell lists the registers separated by spaces; its last entry is register 1026.
    QCOMPARE(cell(0, TrafficModel::Values).split(u' ').last(), QStringLiteral("12000"));
    QCOMPARE(cell(0, TrafficModel::Result), QStringLiteral("Успешно"));
    QCOMPARE(cell(3, TrafficModel::Result), QStringLiteral("Ошибка CRC!"));
    // Row 4 is the second try of the read whose first try had the CRC fault.
    QCOMPARE(cell(4, TrafficModel::Try), QStringLiteral("2"));
    QCOMPARE(cell(8, TrafficModel::Result), QStringLiteral("Устойство занято"));
    QCOMPARE(cell(17, TrafficModel::Result), QStringLiteral("Нет ответа!"));
    // A row with no answer has an empty values cell.
    QCOMPARE(cell(17, TrafficModel::Values), QString());
}

void TestTrafficMonitor::shownAtTheRefreshTick()
{
    QTableView *table = control<QTableView>("tvTraffic");
    // The refresh timer is off while nothing new has been logged; a poll starts it, and the tick
    // that shows the rows stops it again.
    QVERIFY(!monitor->tmRefresh.enabled());
    window->pollPanel()->btPollClick();
    QVERIFY(monitor->tmRefresh.enabled());
    QCOMPARE(table->model()->rowCount(), 0);
    QCOMPARE(control<QLabel>("lbRequests")->text(), QStringLiteral("0"));
    monitor->tmRefreshTimer();
    QVERIFY(!monitor->tmRefresh.enabled());
    QCOMPARE(table->model()->rowCount(), 3);
    QCOMPARE(control<QLabel>("lbRequests")->text(), QStringLiteral("3"));
}

void TestTrafficMonitor::pauseAndCloseStopListening()
{
    TPollPanel *poll = window->pollPanel();
    // Whether the traffic tap is installed is global state; the shown monitor installs it, and
    // pausing, closing or showing again changes it.
    QVERIFY(TrafficTapInstalled());
    QPushButton *pause = control<QPushButton>("btPause");
    QTest::mouseClick(pause, Qt::LeftButton);
    QVERIFY(!TrafficTapInstalled());
    poll->btPollClick();
    // While paused the tap is removed, so a poll leaves no rows at all.
    QCOMPARE(rows().size(), 0);

    QTest::mouseClick(pause, Qt::LeftButton);
    QVERIFY(TrafficTapInstalled());
    poll->btPollClick();
    // Three rows, the one poll made after resuming.
    QCOMPARE(rows().size(), 3);

    // Closed, nothing listens and the rows stay for the next showing.
    monitor->close();
    QVERIFY(!TrafficTapInstalled());
    poll->btPollClick();
    QCOMPARE(rows().size(), 3);
    // Showing again returns the same monitor, with its rows kept and the tap installed again.
    QCOMPARE(ShowTrafficMonitor(window.get()), monitor);
    QVERIFY(TrafficTapInstalled());
    poll->btPollClick();
    QCOMPARE(rows().size(), 6);

    // Shown again while paused, it stays paused.
    QTest::mouseClick(pause, Qt::LeftButton);
    monitor->close();
    ShowTrafficMonitor(window.get());
    // The paused state outlasts close and show: the tap stays removed.
    QVERIFY(!TrafficTapInstalled());
}

void TestTrafficMonitor::clearEmptiesRowsAndCounters()
{
    module->command("crc 1");
    window->pollPanel()->btPollClick();
    QCOMPARE(label("lbCrc"), QStringLiteral("1"));
    // Clear empties the model and resets every counter, the response time going back to a dash.
    QTest::mouseClick(control<QPushButton>("btClear"), Qt::LeftButton);
    QCOMPARE(control<QTableView>("tvTraffic")->model()->rowCount(), 0);
    QCOMPARE(label("lbRequests"), QStringLiteral("0"));
    QCOMPARE(label("lbCrc"), QStringLiteral("0"));
    QCOMPARE(label("lbResponseTime"), QStringLiteral("—"));
    // Soon after the failed read of three registers, that read is made twice.
    window->pollPanel()->btPollClick();
    // The count starts from zero after Clear, so these 4 are all from the poll made after it;
    // nothing from before Clear is left in the counters.
    QCOMPARE(label("lbRequests"), QStringLiteral("4"));
}

void TestTrafficMonitor::saveAsCsv_data()
{
    // The chosen name is taken inside a temporary folder; an empty name means the hook answers as
    // a cancelled dialog.
    QTest::addColumn<QString>("chosen"); // empty: cancelled
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("error");
    QTest::newRow("saved") << QStringLiteral("traffic.csv") << true << false;
    QTest::newRow("cancelled") << QString() << false << false;
    // A subfolder that does not exist makes the write fail, which should show exactly one message
    // box and leave no file.
    QTest::newRow("folder missing") << QStringLiteral("missing/traffic.csv") << false << true;
}

void TestTrafficMonitor::saveAsCsv()
{
    QFETCH(QString, chosen);
    QFETCH(bool, saved);
    QFETCH(bool, error);
    window->pollPanel()->btPollClick();
    QTemporaryDir dir;
    // A path is made even for the cancelled row, so the check that no file exists looks at the
    // name a save would have used.
    const QString path = dir.filePath(chosen.isEmpty() ? QStringLiteral("traffic.csv") : chosen);
    int asked = 0;
    // The hook answers the save request instead of a dialog; a request from anything but the
    // monitor, or one without a *.csv filter, gets no path, so the saved row would fail.
    platform::SetSaveFileHook(
        [&](const platform::SaveFileRequest &request) -> std::optional<QString> {
            ++asked;
            if (request.owner != monitor || !request.filter.contains(QStringLiteral("*.csv")))
                return std::nullopt;
            return chosen.isEmpty() ? std::nullopt : std::optional<QString>(path);
        });
    QTest::mouseClick(control<QPushButton>("btSave"), Qt::LeftButton);
    // Exactly one request for each click of the save button.
    QCOMPARE(asked, 1);
    QCOMPARE(QFile::exists(path), saved);
    if (saved) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count('\n'), 4); // the header and the poll's three reads
    }
    // A message box is expected only for the folder-missing row; a cancel and a good save show
    // none.
    QCOMPARE(boxes->shown.size(), error ? 1 : 0);
    if (error)
        QVERIFY(boxes->texts().first().startsWith(
            QStringLiteral("Не удалось сохранить журнал обмена")));
}

// A library that hands over the bytes on the wire: each row shows them in hexadecimal, and the
// counters tell the replies apart by their frames.
void TestTrafficMonitor::framesShownInHex()
{
    // A dash before any frame listener is bound, not a row of zeros.
    QCOMPARE(label("lbFrameFaults"), QStringLiteral("—"));
    // The library is changed while nobody listens, as a start-up binding would find it.
    auto *pause = control<QPushButton>("btPause");
    // Pausing removes the tap, so the entry point is replaced while no listener is bound; resuming
    // binds again through listenFrames, which sets frameListener.
    QTest::mouseClick(pause, Qt::LeftButton);
    QVERIFY(!TrafficTapInstalled());
    // The previous entry point is kept so transactionWithFrames can still reach the module.
    moduleTransaction = ReplaceTransactionEntryPoint(&transactionWithFrames);
    BindFrameListener(&listenFrames);
    QTest::mouseClick(pause, Qt::LeftButton);
    QVERIFY(frameListener);

    window->pollPanel()->btPollClick();
    QCOMPARE(rows().size(), 3);
    // The first two bytes come from the call, and the function byte matches the row's function 3;
    // the rest are the fixed request bytes.
    QCOMPARE(cell(0, TrafficModel::Request), QStringLiteral("01 03 04 00 00 03 04 FB"));
    QCOMPARE(cell(0, TrafficModel::Reply), QStringLiteral("01 83 02 C0 F1"));
    // The counters judge the replies by their frame bytes, not by the call's code: each of the
    // three polls carried the same fixed reply, and each was counted under исключение.
    QCOMPARE(label("lbFrameFaults"),
             QStringLiteral("нет ответа 0, короткий 0, CRC 0, чужая станция 0, чужая функция "
                            "0, исключение 3"));

    monitor->close();
    // Closing the monitor unbinds the frame listener.
    QVERIFY(!frameListener);
}

QTEST_MAIN(TestTrafficMonitor)
#include "tst_trafficmonitor.moc"
