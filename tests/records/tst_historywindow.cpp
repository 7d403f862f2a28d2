// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "records/accuracycheckdata.h"
#include "records/certificate.h"
#include "records/historyexport.h"
#include "records/historywindow.h"
#include "records/recorder.h"

#include "messageboxes.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

// The history window over a real SQLite file: modules with their due dates, one module's
// events, protocols printed again from the record and the CSV export.
class TestHistoryWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsModulesWithDueDates();
    void exportsTheSelectedEvents_data();
    void exportsTheSelectedEvents();
    void printsAProtocolFromTheRecord();
    void unreachableDatabaseIsTold();
    void checkProtocolTellsPointsAndVerdict();

private:
    // Builds the event through `identity`, stamps it at noon UTC on `day`, sets the verdict and
    // hands it to the recorder, so it lands in the SQLite file of the current test; the event is
    // also returned for later comparison.
    RecordEvent add(EventKind kind, const char *letter, quint16 number, QDate day,
                    const QString &verdict = {});
    // Both look the widget up by object name on each call, so they reach the window that init
    // built for the running test.
    QTableWidget *modulesTable() { return window->findChild<QTableWidget *>("sgModules"); }
    QTableView *eventsView() { return window->findChild<QTableView *>("tvEvents"); }

    // Held by pointer so that init builds a new folder, recorder, window and message-box catcher
    // for every test function, and cleanup tears them down in a set order.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<THistoryWindow> window;
    std::unique_ptr<MessageBoxes> boxes;
};

namespace {
// Every module here shares type code 18, the type text and version 01.02, so two modules differ
// only by letter and number; the type text is what the module list shows in its first column.
ModuleIdentity identity(const char *letter, quint16 number)
{
    ModuleIdentity m;
    m.typeCode = 18;
    m.typeText = QStringLiteral("VK (7)280");
    m.letter = QString::fromLatin1(letter);
    m.number = number;
    m.version = QStringLiteral("01.02");
    return m;
}

// A finished check at 4, 12 and 20 mA with tolerance 0.1, each reading set `deviationUa` microamps
// above its point: for 40 the readings are 4040, 12040 and 20040, all within quint16. The tests
// expect 3 to pass and 40 to fail.
CheckResult check(double deviationUa)
{
    CheckResult result;
    result.setup.tolerance = 0.1;
    for (double ma : { 4.0, 12.0, 20.0 })
        result.points.append(
            EvaluatePoint(result.setup, ma, ma, { quint16(ma * 1000 + deviationUa) }, false));
    result.complete = true;
    return result;
}
} // namespace

RecordEvent TestHistoryWindow::add(EventKind kind, const char *letter, quint16 number, QDate day,
                                   const QString &verdict)
{
    RecordEvent e = NewEvent(kind, identity(letter, number));
    e.at = QDateTime(day, QTime(12, 0), Qt::UTC);
    e.verdict = verdict;
    // Only Check events get a payload: a PASS verdict gets the 3 µA check and any other verdict
    // the 40 µA one, so the stored points agree with the verdict.
    if (kind == EventKind::Check)
        e.payload = CheckToJson(check(verdict == QLatin1String("PASS") ? 3 : 40));
    recorder->record(e);
    return e;
}

void TestHistoryWindow::init()
{
    folder = std::make_unique<QTemporaryDir>();
    boxes = std::make_unique<MessageBoxes>();
    // Today is fixed at 1 June 2026, so a due date of 10 May 2026 is overdue on every run.
    platform::SetTodayHook([] { return QDate(2026, 6, 1); });
    RecordsConfig config;
    config.file = folder->filePath(QStringLiteral("history.sqlite"));
    // The recorder writes into a SQLite file inside the temporary folder, with its queue file
    // beside it; the window reads everything back through this recorder.
    recorder = std::make_unique<Recorder>(config, folder->filePath(QStringLiteral("queue")));
    window = std::make_unique<THistoryWindow>(*recorder);
}

void TestHistoryWindow::cleanup()
{
    // The window goes first, since it was built over *recorder, and the folder last, so its files
    // outlive the recorder; both hooks are cleared so no later test sees a fixed date or a canned
    // save path.
    window.reset();
    recorder.reset();
    platform::SetTodayHook({});
    platform::SetSaveFileHook({});
    boxes.reset();
    folder.reset();
}

void TestHistoryWindow::listsModulesWithDueDates()
{
    // Three modules: A1 calibrated on 10 May 2025, B2 calibrated on 1 March 2026 with a failed
    // check on 2 May 2026, and a letterless module 7 that has only a service write.
    add(EventKind::Calibration, "A", 1, QDate(2025, 5, 10), QStringLiteral("PASS"));
    add(EventKind::Check, "A", 1, QDate(2025, 5, 11), QStringLiteral("PASS"));
    add(EventKind::Calibration, "B", 2, QDate(2026, 3, 1), QStringLiteral("PASS"));
    add(EventKind::Check, "B", 2, QDate(2026, 5, 2), QStringLiteral("FAIL"));
    add(EventKind::OperatingWrite, "B", 2, QDate(2026, 1, 2));
    add(EventKind::ServiceWrite, "", 7, QDate(2026, 2, 2));
    // Reloading with B2's identity is what makes B2 the selected row.
    window->reload(identity("B", 2));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QTableWidget *modules = modulesTable();
    QCOMPARE(modules->rowCount(), 3);
    QCOMPARE(modules->item(0, 0)->text(), QStringLiteral("VK (7)280 № 7"));
    // A1's due date is one year after its calibration, 10 May 2026, before the fixed today of 1
    // June 2026, so it is red; B2's 1 March 2027 is not.
    QCOMPARE(modules->item(1, 2)->text(), QStringLiteral("10.05.2025"));
    QCOMPARE(modules->item(1, 3)->text(), QStringLiteral("10.05.2026"));
    QCOMPARE(modules->item(1, 3)->foreground().color(), QColor(255, 0, 0));
    QCOMPARE(modules->item(2, 3)->text(), QStringLiteral("01.03.2027"));
    QVERIFY(modules->item(2, 3)->foreground().color() != QColor(255, 0, 0));
    QCOMPARE(modules->item(2, 4)->text(), QStringLiteral("02.05.2026, не годен"));
    // A module that was never calibrated has an empty due date.
    QCOMPARE(modules->item(0, 3)->text(), QString());

    // The module on the link is selected, its events in time order.
    QCOMPARE(modules->currentRow(), 2);
    // B2's operating write of 2 January was recorded after its check of 2 May, yet it is listed
    // first.
    QAbstractItemModel *events = eventsView()->model();
    QCOMPARE(events->rowCount(), 3);
    QCOMPARE(events->index(0, 1).data().toString(), QStringLiteral("Запись параметров модуля"));
    QCOMPARE(events->index(2, 1).data().toString(), QStringLiteral("Проверка точности"));
    QCOMPARE(events->index(2, 2).data().toString(), QStringLiteral("не годен"));

    // Selecting A1's row switches the events view to A1's calibration and check.
    modules->selectRow(1);
    QCOMPARE(events->rowCount(), 2);
}

void TestHistoryWindow::exportsTheSelectedEvents_data()
{
    // `rows` are the view rows selected before the export, `exported` the indexes into the added
    // events that the CSV must hold, in file order.
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("exported");
    QTest::newRow("nothing selected: the module's events")
        << QList<int> {} << QList<int> { 0, 1, 2 };
    // Rows 2 and 0 are selected in that order, yet the file lists event 0 before event 2.
    QTest::newRow("a selection, in time order") << QList<int> { 2, 0 } << QList<int> { 0, 2 };
}

void TestHistoryWindow::exportsTheSelectedEvents()
{
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, exported);
    QList<RecordEvent> events;
    // The three events fall on consecutive days, so view row i is event i.
    events.append(add(EventKind::Check, "C", 3, QDate(2026, 1, 1), QStringLiteral("PASS")));
    events.append(add(EventKind::Calibration, "C", 3, QDate(2026, 1, 2), QStringLiteral("PASS")));
    events.append(add(EventKind::ServiceWrite, "C", 3, QDate(2026, 1, 3)));
    window->reload();
    for (int row : rows)
        eventsView()->selectionModel()->select(eventsView()->model()->index(row, 0),
                                               QItemSelectionModel::Select
                                                   | QItemSelectionModel::Rows);
    const QString path = folder->filePath(QStringLiteral("история.csv"));
    // The save hook hands back this path in place of a dialog, so the export writes to a non-Latin
    // file name.
    platform::SetSaveFileHook([&path](const platform::SaveFileRequest &) { return path; });
    QTest::mouseClick(window->findChild<QPushButton *>("btExportCsv"), Qt::LeftButton);
    // No message box may appear; if one does, its texts become the failure message.
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join(u'|')));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // One header line plus one line per exported event; the split drops blank lines.
    QCOMPARE(lines.size(), exported.size() + 1);
    QVERIFY(lines[0].startsWith(QStringLiteral("id,time_utc,event,")));
    // Each data line is matched by its event's time as MomentText writes it, and that time differs
    // for each of the three events.
    for (int i = 0; i < exported.size(); ++i)
        QVERIFY2(lines[i + 1].contains(MomentText(events[exported[i]].at)),
                 qPrintable(lines[i + 1]));
}

void TestHistoryWindow::printsAProtocolFromTheRecord()
{
    add(EventKind::Check, "D", 4, QDate(2026, 4, 4), QStringLiteral("PASS"));
    window->reload();
    QPushButton *print = window->findChild<QPushButton *>("btCertificate");
    // With no current event, the click only shows one message box.
    QTest::mouseClick(print, Qt::LeftButton);
    QCOMPARE(boxes->shown.size(), 1);
    // Once an event is current, the second click writes the PDF through the save hook with no
    // further box, so the count stays at 1.
    eventsView()->setCurrentIndex(eventsView()->model()->index(0, 0));
    const QString path = folder->filePath(QStringLiteral("protocol.pdf"));
    platform::SetSaveFileHook([&path](const platform::SaveFileRequest &) { return path; });
    QTest::mouseClick(print, Qt::LeftButton);
    QCOMPARE(boxes->shown.size(), 1);
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The file must begin with the PDF header bytes.
    QVERIFY(pdf.read(5) == "%PDF-");
}

void TestHistoryWindow::unreachableDatabaseIsTold()
{
    // An ordinary file stands where the database's folder would be, so the SQLite file cannot be
    // made and the recorded event stays in queue2.
    QFile blocker(folder->filePath(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    RecordsConfig config;
    config.file = blocker.fileName() + QStringLiteral("/history.sqlite");
    Recorder unreachable(config, folder->filePath(QStringLiteral("queue2")));
    unreachable.record(NewEvent(EventKind::ServiceWrite, identity("E", 5)));
    THistoryWindow other(unreachable);
    other.reload();
    // No module can be listed, and the place label must report both the one queued record and that
    // the database is unavailable.
    QCOMPARE(other.findChild<QTableWidget *>("sgModules")->rowCount(), 0);
    const QString text = other.findChild<QLabel *>("lbPlace")->text();
    QVERIFY2(text.contains(QStringLiteral("записей в очереди: 1")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("недоступна")), qPrintable(text));
}

void TestHistoryWindow::checkProtocolTellsPointsAndVerdict()
{
    RecordEvent e = NewEvent(EventKind::Check, identity("F", 6));
    // Markup in the instrument name must come out escaped in the HTML.
    e.instrument = QStringLiteral("Калибратор <b>7</b>");
    e.payload = CheckToJson(check(40));
    const QString html = CertificateHtml(e);
    QVERIFY(html.contains(QStringLiteral("Калибратор &lt;b&gt;7&lt;/b&gt;")));
    // With a 40 µA deviation each point shows +40.0, the total gives the failing verdict and the
    // largest deviation, and the tolerance shows as ±16.0 µA.
    QVERIFY(html.contains(QStringLiteral("<td>+40.0</td>")));
    QVERIFY(html.contains(QStringLiteral("Итог: не годен; наибольшее отклонение +40.0 мкА")));
    QVERIFY(html.contains(QStringLiteral("±16.0 мкА")));

    RecordEvent calibration = NewEvent(EventKind::Calibration, identity("F", 6));
    // A calibration's payload holds two checks, under asFound and asLeft; the protocol prints a
    // section for each, and the passing total can only come from the 3 µA as-left check.
    calibration.payload = { { QStringLiteral("asFound"), CheckToJson(check(40)) },
                            { QStringLiteral("asLeft"), CheckToJson(check(3)) } };
    const QString both = CertificateHtml(calibration);
    QVERIFY(both.contains(QStringLiteral("Проверка точности до калибровки")));
    QVERIFY(both.contains(QStringLiteral("Проверка точности после калибровки")));
    QVERIFY(both.contains(QStringLiteral("Итог: годен")));
}

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
