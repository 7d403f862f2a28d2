// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/csvline.h"
#include "trend/recordercontrol.h"

#include "filesizelimit.h"
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "link/registeraccess.h"
#include "link/registers.h"
#include "messageboxes.h"
#include "modulefixture.h"
#include "monitor/connectionstatus.h"
#include "monitor/pollpanel.h"
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "tempexecutable.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// "Запись в файл…": the file chosen, the recorder started and stopped, its status-bar label,
// and its failures told without holding up the poll that met them.
class TestRecorderControl : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts from fresh fixtures: a temporary executable for its own settings, a catcher
    // of message boxes, an owner widget and a control built with that owner, and an empty list of
    // save-file requests.
    void init();
    void cleanup();
    void recordsWhileChecked();
    void cancelledChoiceLeavesItOff();
    void fileThatCannotBeWritten();
    void pollsRecordedAndPollingOutlivesAFullDisk();

private:
    // Installs the save-file hook so that every request is recorded and answered with the given
    // path; std::nullopt answers as a cancelled dialog.
    void choose(std::optional<QString> path);
    // Feeds one sample straight to the control, bypassing the poll panel: a good link, a fixed
    // time and the given current value.
    void poll(quint16 current);

    // Folder of the CSV files. QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir dir;
    // The folder chosen is remembered in a settings file of the test's own.
    std::unique_ptr<TempExecutable> exe;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<QWidget> owner;
    // The test never deletes this pointer. It is built with owner as its argument, and owner is
    // reset in cleanup.
    TRecorderControl *control = nullptr;
    // Every request the hook has seen, in order. Counting them proves that a stop or a cancel asks
    // no more than expected.
    QList<platform::SaveFileRequest> requests;
};

namespace {
// Base of the now hook: each call adds one more second, so the first recorded row is stamped
// 10:00:01.
const QDateTime PollStart(QDate(2026, 3, 1), QTime(10, 0));

// Returns the file's lines without their '\n'. A file that cannot be opened gives an empty list.
QList<QByteArray> Lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // A file ending in a newline splits into a trailing empty element; for example "a\nb\n" gives
    // a, b and an empty one. Removing it makes the count equal the lines written.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

void TestRecorderControl::init()
{
    exe = std::make_unique<TempExecutable>();
    boxes = std::make_unique<MessageBoxes>();
    owner = std::make_unique<QWidget>();
    control = new TRecorderControl(owner.get());
    requests.clear();
}

// The owner goes first, and the control with it, while the box catcher is still there. The hook is
// cleared because its lambda captures this test object and its answer, which must not reach the
// next test.
void TestRecorderControl::cleanup()
{
    owner.reset();
    boxes.reset();
    platform::SetSaveFileHook({});
    exe.reset();
}

void TestRecorderControl::choose(std::optional<QString> path)
{
    // The path is captured by value, so every request made until the next choose gets the same
    // answer.
    platform::SetSaveFileHook([this, path](const platform::SaveFileRequest &request) {
        requests.append(request);
        return path;
    });
}

void TestRecorderControl::poll(quint16 current)
{
    PollSample sample;
    sample.time = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    sample.linkGood = true;
    sample.currentValue = current;
    control->AddSample(sample);
}

void TestRecorderControl::recordsWhileChecked()
{
    const QString path = dir.filePath(QStringLiteral("poll.csv"));
    choose(path);
    QAction *command = control->action();
    QCOMPARE(command->text(), QStringLiteral("&Запись в файл…"));
    QVERIFY(command->isCheckable());

    poll(1000); // before the start: not recorded
    // Triggering the unchecked action asks for the file through the hook and starts the recorder.
    command->trigger();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].owner, owner.get());
    QVERIFY(requests[0].filter.contains(QStringLiteral("*.csv")));
    QVERIFY(command->isChecked());
    QVERIFY(control->recorder().recording());
    QVERIFY(!control->statusLabel()->isHidden());
    // The row count shown excludes the header, so it is 0 right after the start.
    QCOMPARE(control->statusLabel()->text(), QStringLiteral("Запись: poll.csv, строк: 0"));

    for (quint16 current : { 4000, 12000, 20000 })
        poll(current);
    QCOMPARE(control->statusLabel()->text(), QStringLiteral("Запись: poll.csv, строк: 3"));

    command->trigger();
    QVERIFY(!command->isChecked());
    QVERIFY(!control->recorder().recording());
    QVERIFY(control->statusLabel()->isHidden());
    poll(5000); // after the stop: not recorded
    const QList<QByteArray> lines = Lines(path);
    // The header plus the three samples taken while checked. The 1000 before the start and the
    // 5000 after the stop leave no row.
    QCOMPARE(lines.size(), 4);
    // lines[1] is the first data row (4000) and lines[3] is the last (20000).
    QVERIFY(lines[1].contains(";4000;4,000;"));
    QVERIFY(lines[3].contains(";20000;20,000;"));
    QCOMPARE(requests.size(), 1); // the stop asks nothing
    QVERIFY(boxes->shown.isEmpty());

    // The next recording is proposed in the folder of this one.
    choose(std::nullopt);
    // A cancelled choice is enough here: only the path the request proposes is checked.
    command->trigger();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(QFileInfo(requests[1].proposedPath).absolutePath(), dir.path());
}

void TestRecorderControl::cancelledChoiceLeavesItOff()
{
    choose(std::nullopt);
    control->action()->trigger();
    QCOMPARE(requests.size(), 1);
    QVERIFY(!control->action()->isChecked());
    QVERIFY(!control->recorder().recording());
    QVERIFY(control->statusLabel()->isHidden());
    QVERIFY(boxes->shown.isEmpty());
}

void TestRecorderControl::fileThatCannotBeWritten()
{
    // On Linux every write to /dev/full fails with "no space left on device", so the start itself
    // fails.
    choose(QStringLiteral("/dev/full"));
    control->action()->trigger();
    QVERIFY(!control->action()->isChecked());
    QVERIFY(control->statusLabel()->isHidden());
    QCOMPARE(boxes->shown.size(), 1);
    QCOMPARE(
        boxes->shown[0].text,
        QStringLiteral("Не удалось начать запись в файл /dev/full.\nПричина: на диске нет места"));
    QCOMPARE(boxes->shown[0].caption, QStringLiteral("VK280_View"));
    QCOMPARE(boxes->shown[0].icon, platform::MsgIcon::Error);
}

void TestRecorderControl::pollsRecordedAndPollingOutlivesAFullDisk()
{
    ModuleFixture module;
    TConnectionStatus indicator;
    TPollPanel panel;
    int second = 0;
    // Every time the code reads the clock it advances one second, giving the three rows below
    // 10:00:01, :02 and :03.
    platform::SetNowHook([&second] { return PollStart.addSecs(++second); });
    // The panel wired to plain reads, the recorder fed as the frame feeds it.
    panel.wire(&indicator,
               { [] { ReadModuleStatus(); },
                 [] {
                     // The second read fills the module image from the two registers that the
                     // expected rows show as 1 and 0x0003.
                     ModuleImage.modemState = ReadRegister(RegModemState);
                     ModuleImage.slaveStatus = ReadRegister(RegSlaveStatus);
                 },
                 [] { ReadOperatingParams(); },
                 [this](const PollSample &sample) {
                     control->AddSample(sample);
                 } });
    panel.cbUseHotlink()->setChecked(false);
    module.poke(RegModuleFlags, 0x0010);
    module.poke(RegDataFlags, 0x0002);
    module.poke(RegCurrentValue, 12345);
    module.poke(RegModemState, 1);
    module.poke(RegSlaveStatus, 0x0003);

    const QString path = dir.filePath(QStringLiteral("poll.csv"));
    choose(path);
    control->action()->trigger();
    // Clicking starts polling. tmPollTimer then runs one poll directly, without waiting for the
    // timer.
    panel.chbPoll()->click();
    panel.tmPollTimer();
    // The silenced module leaves the next poll unanswered. That poll still records a row, and
    // polling is switched off.
    module.command("silence on");
    panel.tmPollTimer();
    QVERIFY(!panel.chbPoll()->isChecked());
    module.command("silence off");
    module.poke(RegCurrentValue, 4000);
    module.poke(RegDataFlags, 0);
    panel.chbPoll()->click();
    panel.tmPollTimer();
    // The silent poll's row keeps only its time and a final 0. The other rows carry the values
    // poked before them.
    QCOMPARE(Lines(path),
             (QList<QByteArray> {
                 CsvByteOrderMark + CsvHeader().toUtf8(),
                 QByteArrayLiteral("2026-03-01T10:00:01.000;12345;12,345;0;1;0;1;1;0x0003;1"),
                 QByteArrayLiteral("2026-03-01T10:00:02.000;;;;;;;;;0"),
                 QByteArrayLiteral("2026-03-01T10:00:03.000;4000;4,000;0;0;0;1;1;0x0003;1") }));
    QCOMPARE(control->statusLabel()->text(), QStringLiteral("Запись: poll.csv, строк: 3"));

    // The disk fills up during a poll: the poll completes, the recorder stops at a whole line,
    // and polling goes on; the message comes once the poll has returned.
    const qint64 sizeBefore = QFile(path).size();
    // Empties the transaction log so the comparison below sees only this poll's reads.
    module.clear();
    {
        // The limit lies 10 bytes past the current size, less than one of the rows above, so the
        // next row cannot be written whole. The limit object lives only for the one poll inside
        // the braces.
        FileSizeLimit limit(rlim_t(sizeBefore + 10));
        panel.tmPollTimer();
    }
    // The failed read of three registers above was moments ago: that read is confirmed by a
    // second.
    QCOMPARE(module.transactions(), (QStringList { "R1024x3", "R1024x3", "R768x1", "R769x1" }));
    QVERIFY(!control->recorder().recording());
    QVERIFY(!control->action()->isChecked());
    QVERIFY(control->statusLabel()->isHidden());
    // No box yet: the message waits for the event loop, which processEvents runs below.
    QVERIFY(boxes->shown.isEmpty());
    QVERIFY(panel.chbPoll()->isChecked());
    QVERIFY(panel.tmPoll.enabled());
    module.clear();
    panel.tmPollTimer();
    // The next poll makes the same four reads, so the failed recording has left polling unchanged.
    QCOMPARE(module.transactions(), (QStringList { "R1024x3", "R1024x3", "R768x1", "R769x1" }));

    QCoreApplication::processEvents();
    QCOMPARE(boxes->shown.size(), 1);
    // The reason of the write that met the limit, never a reason lost on the way.
    QCOMPARE(boxes->shown[0].text,
             QStringLiteral("Запись в файл %1 остановлена.\nПричина: файл слишком большой")
                 .arg(QDir::toNativeSeparators(path)));
    QCOMPARE(boxes->shown[0].caption, QStringLiteral("VK280_View"));
    QCOMPARE(QFile(path).size(), sizeBefore);

    // Checked again, it records anew.
    control->action()->trigger();
    panel.tmPollTimer();
    QCOMPARE(Lines(path).size(), 2);
    QVERIFY(Lines(path)[1].contains(";4000;4,000;"));
    // Clears the now hook so that later code reads the real clock again.
    platform::SetNowHook({});
}

QTEST_MAIN(TestRecorderControl)
#include "tst_recordercontrol.moc"
