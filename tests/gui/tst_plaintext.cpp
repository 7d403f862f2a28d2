// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "hart/hartcommand.h"
#include "link/linklibrary.h"
#include "link/registers.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/messageboxwindow.h"
#include "trend/recordercontrol.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "tempexecutable.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {
// Markup that, read as rich text, would show bold and underlined or blow a window up past any
// screen.
const QString Bold = QStringLiteral("<b><u>COM9</u></b>");
// An image tag 3000 pixels square: if read as rich text it would size any label or box far beyond
// a screen.
const QString Huge = QStringLiteral("<img src=x width=3000 height=3000>");

// One enumerator per place where outside text reaches the window; each is one data row.
enum class Source { PortFromSettings, PortInBox, FileName, FileAndSystemErrorInBox, HartBytes };

// HART packed ASCII: four 6-bit characters in three bytes.
std::vector<quint8> packHartAscii(const QString &text)
{
    // Each group of four characters becomes three bytes. Every character keeps only its low six
    // bits, the first one highest, and a short last group is padded with spaces. For example, "AB"
    // becomes "AB  ", giving 0x01, 0x02, 0x20, 0x20, the group 0x042820, and the bytes 0x04, 0x28,
    // 0x20.
    std::vector<quint8> bytes;
    for (qsizetype i = 0; i < text.size(); i += 4) {
        quint32 group = 0;
        for (qsizetype j = i; j < i + 4; ++j) {
            const char16_t c = j < text.size() ? text[j].unicode() : u' ';
            group = group << 6 | (c & 0x3F);
        }
        bytes.insert(bytes.end(), { quint8(group >> 16), quint8(group >> 8), quint8(group) });
    }
    return bytes;
}

// What a real message box showed.
struct BoxSeen
{
    // Stays false when no message box was ever caught; size is the box's sizeHint, not a measured
    // window.
    bool seen = false;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QSize size;
};
} // namespace

Q_DECLARE_METATYPE(Source)

// Text from outside the tool (settings file, port and file names, system errors, HART bytes)
// shows as the characters it is, never as markup.
class TestPlainText : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void outsideTextShownAsTyped_data();
    void outsideTextShownAsTyped();

private:
    // Shows real message boxes while `body` runs and closes each at once, keeping what it saw.
    BoxSeen withRealBoxes(const std::function<void()> &body);

    // Each fixture is rebuilt per row in init, while files is one temporary directory shared by
    // every row of the test object.
    std::unique_ptr<TempExecutable> exe;
    std::unique_ptr<ModuleFixture> module;
    std::unique_ptr<MessageBoxes> boxes;
    QTemporaryDir files;
};

void TestPlainText::init()
{
    exe = std::make_unique<TempExecutable>();
    module = std::make_unique<ModuleFixture>();
    boxes = std::make_unique<MessageBoxes>();
}

void TestPlainText::cleanup()
{
    // The save-file hooks capture a row's locals by reference, so they are cleared before those
    // locals are gone.
    platform::SetSaveFileHook({});
    boxes.reset();
    module.reset();
    exe.reset();
}

BoxSeen TestPlainText::withRealBoxes(const std::function<void()> &body)
{
    // The recording fixture is dropped and real message windows are installed while body runs. A
    // fresh recorder is made afterwards so later checks and cleanup still find one.
    boxes.reset();
    platform::InstallMessageBoxWindows();
    BoxSeen seen;
    QTimer poll;
    // A zero-interval timer fires whenever events are processed, including inside a modal box's
    // own loop. It records the active QMessageBox and closes it with OK; a later box overwrites
    // what an earlier one left.
    connect(&poll, &QTimer::timeout, this, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = { true, box->textFormat(), box->text(), box->sizeHint() };
        box->done(QMessageBox::Ok);
    });
    // The timer lives on this stack frame, so it stops when the function returns.
    poll.start(0);
    body();
    boxes = std::make_unique<MessageBoxes>();
    return seen;
}

void TestPlainText::outsideTextShownAsTyped_data()
{
    QTest::addColumn<Source>("source");
    QTest::newRow("port name from the settings file") << Source::PortFromSettings;
    QTest::newRow("port name in the box of a port that does not open") << Source::PortInBox;
    QTest::newRow("recording file name") << Source::FileName;
    QTest::newRow("file name and system error in a box") << Source::FileAndSystemErrorInBox;
    QTest::newRow("HART message bytes") << Source::HartBytes;
}

void TestPlainText::outsideTextShownAsTyped()
{
    QFETCH(Source, source);
    switch (source) {
    case Source::PortFromSettings: {
        // The settings are written before the window is built, so the port name is read at
        // start-up.
        exe->writeSettings("[Port]\nName=" + Bold.toUtf8() + "\n");
        TfrmMain window;
        window.show();
        auto *line = window.findChild<QLabel *>(QStringLiteral("StatusPanel"));
        QCOMPARE(line->textFormat(), Qt::PlainText);
        QVERIFY2(line->text().contains(Bold), qPrintable(line->text()));
        break;
    }
    case Source::PortInBox: {
        const QString port = Bold + Huge;
        // The link fixture answers opening this port name with result 1, and OpenPort is expected
        // to report that in a box that includes the name.
        module->link.setInitCommResult(port.toStdString(), 1);
        const BoxSeen box = withRealBoxes([&] { OpenPort(port, 19200, 2); });
        QVERIFY(box.seen);
        QCOMPARE(box.format, Qt::PlainText);
        QVERIFY2(box.text.contains(port), qPrintable(box.text));
        // Staying under 1280x720 shows the image tag in the name was not laid out as a 3000-pixel
        // picture.
        QVERIFY2(box.size.width() < 1280 && box.size.height() < 720,
                 qPrintable(QStringLiteral("%1x%2").arg(box.size.width()).arg(box.size.height())));
        break;
    }
    case Source::FileName: {
        const QString name = Huge + QStringLiteral(".csv");
        platform::SetSaveFileHook(
            [&](const platform::SaveFileRequest &) { return files.filePath(name); });
        QWidget owner;
        TRecorderControl recorder(&owner);
        recorder.action()->trigger();
        // No box is expected, so recording starts and the label shows the name.
        QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
        QLabel *label = recorder.statusLabel();
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY2(label->text().contains(QStringLiteral("<img")), qPrintable(label->text()));
        // The tooltip carries the whole path, escaped.
        QVERIFY2(label->toolTip().contains(name.toHtmlEscaped()), qPrintable(label->toolTip()));
        // The tooltip holds only the escaped form, never the raw markup.
        QVERIFY(!label->toolTip().contains(Huge));
        break;
    }
    case Source::FileAndSystemErrorInBox: {
        // Bold.left(3) is "<b>", so the directory name carries markup as well. No directory of
        // that name is made, so the file cannot be created and the recorder is expected to show
        // the name with the system error.
        const QString path = files.filePath(Bold.left(3) + Huge) + QStringLiteral("/x.csv");
        platform::SetSaveFileHook([&](const platform::SaveFileRequest &) { return path; });
        QWidget owner;
        TRecorderControl recorder(&owner);
        const BoxSeen box = withRealBoxes([&] { recorder.action()->trigger(); });
        QVERIFY(box.seen);
        QCOMPARE(box.format, Qt::PlainText);
        QVERIFY2(box.text.contains(Huge), qPrintable(box.text));
        QVERIFY(box.size.width() < 1280 && box.size.height() < 720);
        break;
    }
    case Source::HartBytes: {
        const QString message = QStringLiteral("<IMG WIDTH=3000 HEIGHT=3000>");
        THartCommand hart;
        hart.InitHartGrids();
        hart.show();
        hart.findChild<QLineEdit *>("edSlaveAddress")->setText(QStringLiteral("0"));
        hart.findChild<QLineEdit *>("edCmdNumber")->setText(QStringLiteral("12"));
        hart.findChild<QLineEdit *>("edHART_TxBufferSize")->setText(QStringLiteral("0"));
        QTest::mouseClick(hart.findChild<QPushButton *>("btWriteTxBuffer"), Qt::LeftButton);
        // Lets the module fixture run after the transmit buffer is written, before the reply is
        // placed in its registers.
        module->module().advance(1000);
        // The message fills its 24 bytes, 32 characters.
        const std::vector<quint8> bytes = packHartAscii(message.leftJustified(32));
        // The reply is laid into the receive registers: its byte count, a status of 0, and then
        // two bytes per register, low byte first. The 24 bytes fill 12 registers from
        // RegHartRxData, and an odd last byte would get a zero high byte.
        module->poke(RegHartRxCount, quint16(bytes.size()));
        module->poke(RegHartRxStatus, 0);
        for (size_t i = 0; i < bytes.size(); i += 2) {
            const quint16 high = i + 1 < bytes.size() ? bytes[i + 1] : 0;
            module->poke(quint16(RegHartRxData + i / 2), quint16(bytes[i] | high << 8));
        }
        // Without polling the first read only sees the modem ready; the second is decoded.
        QTest::mouseClick(hart.findChild<QPushButton *>("btReadRxBuffer"), Qt::LeftButton);
        QTest::mouseClick(hart.findChild<QPushButton *>("btReadRxBuffer"), Qt::LeftButton);
        QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
        auto *decoded = hart.findChild<QLabel *>("lblReplyDecoded");
        QCOMPARE(decoded->textFormat(), Qt::PlainText);
        QVERIFY2(decoded->text().contains(message), qPrintable(decoded->text()));
        // A narrow size hint shows the image tag was not rendered.
        QVERIFY(decoded->sizeHint().width() < 3000);
        break;
    }
    }
}

QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
