// SPDX-License-Identifier: GPL-3.0-or-later
#include "hart/hartcommand.h"
#include "hart/hartgrid.h"
#include "link/linklibrary.h"
#include "link/linkstate.h"
#include "link/modbusparams.h"
#include "link/moduleimage.h"
#include "link/registeraccess.h"
#include "link/registers.h"

#include "messageboxes.h"
#include "modulefixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

namespace {
// A menu's items as "name=text", a submenu as "text[items]".
QStringList menuItems(const QMenu *menu)
{
    // Walks the actions in menu order. A submenu is recursed into and its items are joined by
    // spaces inside brackets. A plain action is written as its object name and text, and a
    // checkable one gets a " checkable" suffix, so the expected lists also state which items are
    // checkable.
    QStringList result;
    for (const QAction *action : menu->actions()) {
        if (action->menu())
            result.append(action->text() + u'[' + menuItems(action->menu()).join(u' ') + u']');
        else
            result.append(action->objectName() + u'=' + action->text()
                          + (action->isCheckable() ? QStringLiteral(" checkable") : QString()));
    }
    return result;
}
} // namespace

// The command half of the HART group against the in-process module: what is written to the
// module, what is refused and where the focus goes, what a reply shows.
class TestHartCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startsPrepared();
    void popupMenusHaveTheirItems();
    void executeWritesTheRequest_data();
    void executeWritesTheRequest();
    void typedCellsAreSent();
    void refusedInputSendsNothing_data();
    void refusedInputSendsNothing();
    void refusedCellIsRefusedAgain();
    void failedDataWriteLeavesTriggerUnwritten();
    void readShowsTheReply_data();
    void readShowsTheReply();
    void replyAboveTwentyFiveBytesChangesNothing();
    void countKeyReleaseShapesTheGrid_data();
    void countKeyReleaseShapesTheGrid();
    void refusedCountLeavesTheGrid();
    void releaseOfAKeyPressedElsewhereIsIgnored();
    void modeSwitchChangesOnlyTheCaption();
    void replyIsDecodedForTheCommandSent_data();
    void replyIsDecodedForTheCommandSent();
    void olderReplyIsNotDecoded_data();
    void olderReplyIsNotDecoded();
    void textsFitAndNothingOverlaps_data();
    void textsFitAndNothingOverlaps();

private:
    template<typename T> T *control(const char *name) const
    {
        // Stops the whole run with the missing name instead of returning null, so every caller can
        // use the result directly.
        T *found = widget->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    THartGrid *txGrid() const { return control<THartGrid>("sgTransferedBuffer"); }
    THartGrid *rxGrid() const { return control<THartGrid>("sgReceivedBuffer"); }
    QStringList values(THartGrid *grid) const
    {
        // Row 1 from column 1 to the last column. Column 0 holds the row caption, so the list has
        // colCount minus one entries, one per byte position shown.
        QStringList result;
        for (int column = 1; column < grid->colCount(); ++column)
            result.append(grid->cell(column, 1));
        return result;
    }
    // The registers written, each transaction as "first=value,value,..." in hexadecimal.
    QStringList writes() const
    {
        QStringList result;
        // Only calls with function 16, the Modbus write of several registers, are kept. The first
        // register is printed in decimal and the values in hex, so slave 3, command 123 and count
        // 0 written from 292 read "292=3,7b,0".
        for (const sim::LinkCall &call : fixture->link.invokes()) {
            if (call.function != 16)
                continue;
            QStringList words;
            for (uint16_t value : call.values)
                words.append(QString::number(value, 16));
            result.append(QStringLiteral("%1=").arg(call.first) + words.join(u','));
        }
        return result;
    }
    void fillRequest(const QString &slave, const QString &command, const QString &count)
    {
        control<QLineEdit>("edSlaveAddress")->setText(slave);
        control<QLineEdit>("edCmdNumber")->setText(command);
        setCount(count);
    }
    // The count as typed: the text, then a key released in the field.
    void setCount(const QString &count)
    {
        // The field gets focus, then the text, then an End key. End leaves the text as it is, but
        // its press and release both reach the field, and the release is what reshapes the grid.
        QLineEdit *edit = control<QLineEdit>("edHART_TxBufferSize");
        edit->setFocus();
        edit->setText(count);
        QTest::keyClick(edit, Qt::Key_End);
    }
    void click(const char *button)
    {
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
    }
    void setMode(const char *action) { control<QAction>(action)->trigger(); }
    // The modem state as the poll reads it and hands it to the command half.
    void poll() { widget->ModemStateRead(ReadRegister(RegModemState)); }
    void pokeReply(quint16 count, quint16 status, const QList<quint16> &words)
    {
        // Count and status go to their own registers, and the data words are written from
        // RegHartRxData upward. Each word holds two reply bytes with the lower byte first, so
        // 0x2211 reads back as 11 then 22.
        fixture->poke(RegHartRxCount, count);
        fixture->poke(RegHartRxStatus, status);
        for (int i = 0; i < words.size(); ++i)
            fixture->poke(quint16(RegHartRxData + i), words[i]);
    }

    std::unique_ptr<ModuleFixture> fixture;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<THartCommand> widget;
};

void TestHartCommand::init()
{
    // Each test gets a new fixture, box recorder and widget. The grids are set up before showing,
    // the wait for an active window lets the focus checks work, and the final clear drops whatever
    // the setup sent.
    fixture = std::make_unique<ModuleFixture>();
    boxes = std::make_unique<MessageBoxes>();
    widget = std::make_unique<THartCommand>();
    widget->InitHartGrids();
    widget->show();
    QVERIFY(QTest::qWaitForWindowActive(widget.get()));
    fixture->clear();
}

void TestHartCommand::cleanup()
{
    // The widget is destroyed first, before the recorder and fixture that were made alongside it.
    widget.reset();
    boxes.reset();
    fixture.reset();
}

void TestHartCommand::startsPrepared()
{
    // Both grids start in hexadecimal mode.
    QVERIFY(widget->TxHexMode);
    QVERIFY(widget->RxHexMode);
    QStringList positions;
    for (int position = 0; position < 25; ++position)
        positions.append(QString::number(position));
    // Each grid has 26 columns: the caption column plus byte positions 0 to 24, captioned by their
    // decimal number. Every value cell is empty and the horizontal scroll bar is always shown.
    for (THartGrid *grid : { txGrid(), rxGrid() }) {
        QCOMPARE(grid->colCount(), 26);
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->cell(0, 0), QStringLiteral("ПОЗ."));
        QCOMPARE(grid->cell(0, 1), QStringLiteral("ЗН. (H)"));
        QStringList captions;
        for (int column = 1; column < 26; ++column)
            captions.append(grid->cell(column, 0));
        QCOMPARE(captions, positions);
        QCOMPARE(values(grid), QStringList(25, QString()));
        QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    // The send grid and its label stay disabled until a count above zero is entered.
    QVERIFY(!txGrid()->isEnabled());
    QVERIFY(!control<QLabel>("lblDataForTx")->isEnabled());
    QCOMPARE(control<QLabel>("lblDataForTx")->text(), QStringLiteral("Данные для передачи:"));
    // Any key opens an editor in the send grid, and Tab moves between its cells. The reply grid is
    // never editable and has a grey base.
    QVERIFY(txGrid()->editTriggers() & QAbstractItemView::AnyKeyPressed);
    QVERIFY(txGrid()->tabKeyNavigation());
    QCOMPARE(rxGrid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(rxGrid()->palette().color(QPalette::Base), QColor(192, 192, 192));

    // The three request fields start empty, are bold and editable, and take at most five
    // characters, which is the width later checked against 65535.
    for (const char *name : { "edSlaveAddress", "edCmdNumber", "edHART_TxBufferSize" }) {
        QLineEdit *edit = control<QLineEdit>(name);
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(edit->maxLength(), 5);
        QVERIFY(edit->font().bold());
        QVERIFY(!edit->isReadOnly());
    }
    // The status field is read-only, bold and grey like the reply grid.
    QLineEdit *status = control<QLineEdit>("edReceivedDataStatus");
    QVERIFY(status->isReadOnly());
    QVERIFY(status->font().bold());
    QCOMPARE(status->palette().color(QPalette::Base), QColor(192, 192, 192));
    QCOMPARE(control<QPushButton>("btWriteTxBuffer")->text(), QStringLiteral("Выполнить команду"));
    QCOMPARE(control<QPushButton>("btReadRxBuffer")->text(), QStringLiteral("Считать данные"));
}

void TestHartCommand::popupMenusHaveTheirItems()
{
    // The send grid's menu clears the buffer and switches its number mode, while the reply grid's
    // menu only switches mode. Both grids use a custom context-menu policy.
    QCOMPARE(menuItems(control<QMenu>("PopupMenu1")),
             (QStringList { "pmClearTxBuffer=Очистить",
                            "Представление данных[pmNumberModeDEC_Tx=Десятичное (D) "
                            "pmNumberModeHEX_Tx=Шестнадцатеричное (H)]" }));
    QCOMPARE(menuItems(control<QMenu>("PopupMenu2")),
             (QStringList { "Представление данных[pmNumberModeDEC_Rx=Десятичное (D) "
                            "pmNumberModeHEX_Rx=Шестнадцатеричное (H)]" }));
    QCOMPARE(txGrid()->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(rxGrid()->contextMenuPolicy(), Qt::CustomContextMenu);
}

void TestHartCommand::executeWritesTheRequest_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("written");

    // With count 0 only the header and the trigger are written. Slave, command and count go to 292
    // to 294 in one transaction, then 0xAAAA goes to 295, and the data write at 304 is skipped.
    QTest::newRow("no data bytes")
        << "0" << true << QStringList {} << QStringList { "292=3,7b,0", "295=aaaa" };
    // A single byte goes into the low half of the first data word: 0x12.
    QTest::newRow("one byte 12") << "1" << true << QStringList { "12" }
                                 << QStringList { "292=3,7b,1", "304=12", "295=aaaa" };
    // Bytes are packed two to a word, the first in the low byte: 12 and 34 make 0x3412, and the
    // odd third byte 56 takes a word on its own.
    QTest::newRow("three bytes") << "3" << true << QStringList { "12", "34", "56" }
                                 << QStringList { "292=3,7b,3", "304=3412,56", "295=aaaa" };
    QStringList all;
    // Cell texts 1 to 19 in hexadecimal, that is bytes 0x01 to 0x19.
    for (int i = 0; i < 25; ++i)
        all.append(QString::number(i + 1, 16));
    // Count 25 is 0x19 in the header. The 25 bytes fill twelve words, and the last byte takes a
    // thirteenth.
    QTest::newRow("25 bytes") << "25" << true << all
                              << QStringList { "292=3,7b,19",
                                               "304=201,403,605,807,a09,c0b,e0d,100f,1211,1413,"
                                               "1615,1817,19",
                                               "295=aaaa" };
    // Empty cells send 0: bytes 0, AB, 0, 0 make 0xAB00 and 0.
    QTest::newRow("empty cells are 0") << "4" << true << QStringList { "", "ab", "", "" }
                                       << QStringList { "292=3,7b,4", "304=ab00,0", "295=aaaa" };
    // Case does not matter in hex cells: ff and FF both give 0xFF.
    QTest::newRow("hex ff and FF") << "2" << true << QStringList { "ff", "FF" }
                                   << QStringList { "292=3,7b,2", "304=ffff", "295=aaaa" };
    // Decimal cells accept a leading blank and a $-prefixed hex value. 12 is 0x0C and $1F is 0x1F,
    // giving 0x1F0C, and 255 gives 0xFF.
    QTest::newRow("decimal blank 12, $1F, 255")
        << "3" << false << QStringList { " 12", "$1F", "255" }
        << QStringList { "292=3,7b,3", "304=1f0c,ff", "295=aaaa" };
    // Header fields take $ as a hexadecimal prefix, so count $2 is 2.
    QTest::newRow("hexadecimal header fields")
        << "$2" << true << QStringList { "1", "2" }
        << QStringList { "292=3,7b,2", "304=201", "295=aaaa" };
}

void TestHartCommand::executeWritesTheRequest()
{
    QFETCH(QString, count);
    QFETCH(bool, hex);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, written);

    // Every row uses slave 3 and command 123, which is 0x7b in the expected header.
    fillRequest(QStringLiteral("3"), QStringLiteral("123"), count);
    if (!hex)
        setMode("pmNumberModeDEC_Tx");
    for (int i = 0; i < cells.size(); ++i)
        txGrid()->setCell(i + 1, 1, cells[i]);
    // Cleared after the fields and cells are filled, so only the click's transactions are
    // compared.
    fixture->clear();
    click("btWriteTxBuffer");

    QCOMPARE(boxes->texts(), QStringList {});
    QCOMPARE(writes(), written);
    // The header values also reach the shared ModuleImage.
    QCOMPARE(ModuleImage.slaveAddress, quint16(3));
    QCOMPARE(ModuleImage.commandNumber, quint16(123));
    // The cells keep their texts.
    QCOMPARE(values(txGrid()).mid(0, cells.size()), cells);
}

// The engineer's way: the count typed, a cell clicked, bytes typed with Tab between cells.
void TestHartCommand::typedCellsAreSent()
{
    control<QLineEdit>("edSlaveAddress")->setText(QStringLiteral("1"));
    control<QLineEdit>("edCmdNumber")->setText(QStringLiteral("2"));
    QLineEdit *count = control<QLineEdit>("edHART_TxBufferSize");
    count->setFocus();
    // keyClicks sends a press and a release into the count field, and the release enables the grid
    // with three byte cells.
    QTest::keyClicks(count, QStringLiteral("3"));
    QVERIFY(txGrid()->isEnabled());

    const QRect first = txGrid()->visualItemRect(txGrid()->item(1, 0));
    // Clicking the first byte cell makes it current, so the first typed key opens its editor.
    QTest::mouseClick(txGrid()->viewport(), Qt::LeftButton, {}, first.center());
    // Each character goes to whatever has focus at that moment, so once the first key opens an
    // editor the rest go into that editor.
    auto type = [](const QString &keys) {
        for (QChar key : keys)
            QTest::keyClicks(QApplication::focusWidget(), QString(key));
    };
    type(QStringLiteral("1f"));
    // Tab commits the cell and moves to the next byte.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    type(QStringLiteral("2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    type(QStringLiteral("A0"));
    // Past the last cell Tab leaves the grid, and Shift+Tab from the first goes back before it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control<QPushButton>("btWriteTxBuffer"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // Shift+Tab from the button returns to the third byte cell, and two more reach the first.
    QCOMPARE(QApplication::focusWidget(), txGrid());
    QCOMPARE(txGrid()->currentColumn(), 2);
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(txGrid()->currentColumn(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), count);
    fixture->clear();
    click("btWriteTxBuffer");

    QCOMPARE(boxes->texts(), QStringList {});
    QCOMPARE(values(txGrid()), (QStringList { "1f", "2", "A0" }));
    // 1f and 2 make 0x021F, A0 takes the next word alone, and the cell texts stay as typed.
    QCOMPARE(writes(), (QStringList { "292=1,2,3", "304=21f,a0", "295=aaaa" }));
}

void TestHartCommand::refusedInputSendsNothing_data()
{
    QTest::addColumn<QString>("slave");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // The ranges enforced: slave 0 to 15, command 0 to 255, count 0 to 25, and a byte 0 to 255 in
    // decimal or 0 to FF in hex.
    const QString slaveText
        = QStringLiteral("Значение адреса подчиненного устройства должно составлять от 0 до 15!");
    const QString commandText
        = QStringLiteral("Значение номера команды должно составлять от 0 до 255!");
    const QString countText
        = QStringLiteral("Количество байт данных должно составлять от 0 до 25!");
    const QString decimalText = QStringLiteral("Значение должно составлять от 0 до 255!");
    const QString hexText = QStringLiteral("Значение должно составлять от 0 до FF!");

    // Each field is checked in turn: a later bad field is not reached.
    QTest::newRow("slave 16") << "16"
                              << "999"
                              << "99" << true << "zz" << slaveText << "edSlaveAddress";
    // Non-numbers, empty text and negatives are refused like out-of-range slaves, and focus goes
    // back to the slave field.
    QTest::newRow("slave abc") << "abc"
                               << "1"
                               << "1" << true << "1" << slaveText << "edSlaveAddress";
    QTest::newRow("slave empty") << ""
                                 << "1"
                                 << "1" << true << "1" << slaveText << "edSlaveAddress";
    QTest::newRow("slave -1") << "-1"
                              << "1"
                              << "1" << true << "1" << slaveText << "edSlaveAddress";
    // A valid slave 15 lets the check reach the command, while the bad count and cell after it are
    // still not reached.
    QTest::newRow("command 256") << "15"
                                 << "256"
                                 << "99" << true << "zz" << commandText << "edCmdNumber";
    // Count 26 is refused before the cell is checked, and focus goes to the count field.
    QTest::newRow("count 26") << "0"
                              << "255"
                              << "26" << true << "zz" << countText << "edHART_TxBufferSize";
    QTest::newRow("decimal -1") << "0"
                                << "0"
                                << "1" << false << "-1" << decimalText << "";
    QTest::newRow("decimal 256") << "0"
                                 << "0"
                                 << "1" << false << "256" << decimalText << "";
    // A lone blank is refused in decimal, although a blank before digits is accepted.
    QTest::newRow("decimal blank") << "0"
                                   << "0"
                                   << "1" << false << " " << decimalText << "";
    // In hex an 0x prefix, a sign and a leading blank are each refused, unlike $ in the header
    // fields.
    QTest::newRow("hex 100") << "0"
                             << "0"
                             << "1" << true << "100" << hexText << "";
    QTest::newRow("hex 0xFF") << "0"
                              << "0"
                              << "1" << true << "0xFF" << hexText << "";
    QTest::newRow("hex -1") << "0"
                            << "0"
                            << "1" << true << "-1" << hexText << "";
    QTest::newRow("hex blank 1") << "0"
                                 << "0"
                                 << "1" << true << " 1" << hexText << "";
}

void TestHartCommand::refusedInputSendsNothing()
{
    QFETCH(QString, slave);
    QFETCH(QString, command);
    QFETCH(QString, count);
    QFETCH(bool, hex);
    QFETCH(QString, cell);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    // The fields are set without a key release, so the grid keeps its starting shape and cell 1 is
    // still there to fill.
    control<QLineEdit>("edSlaveAddress")->setText(slave);
    control<QLineEdit>("edCmdNumber")->setText(command);
    control<QLineEdit>("edHART_TxBufferSize")->setText(count);
    if (!hex)
        setMode("pmNumberModeDEC_Tx");
    txGrid()->setCell(1, 1, cell);
    QPushButton *execute = control<QPushButton>("btWriteTxBuffer");
    // The button has focus before the click, so focus that stays there shows that a cell, not a
    // field, was refused.
    execute->setFocus();
    fixture->clear();
    click("btWriteTxBuffer");

    // Exactly one message, the one for the first bad field.
    QCOMPARE(boxes->texts(), QStringList { message });
    // Nothing reaches the module, not even the header.
    QVERIFY(fixture->transactions().isEmpty());
    if (focus.isEmpty()) {
        QCOMPARE(txGrid()->cell(1, 1), QStringLiteral("???"));
        QVERIFY(execute->hasFocus());
    } else {
        QCOMPARE(txGrid()->cell(1, 1), cell);
        QVERIFY(control<QLineEdit>(qPrintable(focus))->hasFocus());
    }
}

void TestHartCommand::refusedCellIsRefusedAgain()
{
    // Two bytes: 12 is valid hex and g is not.
    fillRequest(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2"));
    txGrid()->setCell(1, 1, QStringLiteral("12"));
    txGrid()->setCell(2, 1, QStringLiteral("g"));
    click("btWriteTxBuffer");
    click("btWriteTxBuffer");

    const QString hexText = QStringLiteral("Значение должно составлять от 0 до FF!");
    QCOMPARE(boxes->texts(), (QStringList { hexText, hexText }));
    QCOMPARE(values(txGrid()), (QStringList { "12", "???" }));
    QVERIFY(fixture->transactions().isEmpty());
}

void TestHartCommand::failedDataWriteLeavesTriggerUnwritten()
{
    // Slave 5, command 1, two data bytes.
    fillRequest(QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("2"));
    txGrid()->setCell(1, 1, QStringLiteral("AA"));
    fixture->clear();
    // The header goes through; every try of the data write is refused.
    SetLinkStateSink([this](qint32 code) {
        if (code == 0)
            fixture->command("exception 4 3");
    });
    click("btWriteTxBuffer");

    // The three tries of the data write give one message box, and the trigger at 295 is never
    // written. The header registers already hold slave 5 and count 2.
    QCOMPARE(boxes->shown.size(), 1);
    QCOMPARE(fixture->transactions(), (QStringList { "W292x3", "W304x1", "W304x1", "W304x1" }));
    QCOMPARE(fixture->module().peek(RegHartSlaveAddress), std::optional<uint16_t>(5));
    QCOMPARE(fixture->module().peek(RegHartTxCount), std::optional<uint16_t>(2));
}

void TestHartCommand::readShowsTheReply_data()
{
    QTest::addColumn<quint16>("count");
    QTest::addColumn<quint16>("status");
    QTest::addColumn<QList<quint16>>("words");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QStringList>("transactions");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QStringList>("cells");

    // Count 0: only count and status are read from 398, the data word stays unread and the grid
    // shows no byte cells. Status 0x40 shows as 64.
    QTest::newRow("no bytes") << quint16(0) << quint16(0x0040) << QList<quint16> { 0x1111 } << true
                              << QStringList { "R398x2" } << "64" << QStringList {};
    // Three bytes take two words. 0x2211 gives 11 and 22, and 0xAA33 gives 33; its high byte AA
    // lies past the count and is not shown.
    QTest::newRow("three bytes, hex")
        << quint16(3) << quint16(0) << QList<quint16> { 0x2211, 0xAA33 } << true
        << QStringList { "R398x2", "R400x2" } << "0" << QStringList { "11", "22", "33" };
    // The same bytes in decimal: 17, 34, 51.
    QTest::newRow("three bytes, decimal")
        << quint16(3) << quint16(0) << QList<quint16> { 0x2211, 0xAA33 } << false
        << QStringList { "R398x2", "R400x2" } << "0" << QStringList { "17", "34", "51" };
    // Hex cells have two digits with a leading zero, as in 0A. Status 0xFFFF shows as 65535.
    QTest::newRow("leading zero, hex")
        << quint16(2) << quint16(0xFFFF) << QList<quint16> { 0xFF0A } << true
        << QStringList { "R398x2", "R400x1" } << "65535" << QStringList { "0A", "FF" };
    QList<quint16> words;
    QStringList cells;
    for (int i = 0; i < 13; ++i) {
        // Word i holds bytes 2i and 2i+1, low byte first. The 26th number is dropped because only
        // 25 bytes are counted, and thirteen words are read.
        words.append(quint16((2 * i) | (2 * i + 1) << 8));
        cells << QString::number(2 * i) << QString::number(2 * i + 1);
    }
    cells.removeLast();
    QTest::newRow("25 bytes, decimal") << quint16(25) << quint16(0) << words << false
                                       << QStringList { "R398x2", "R400x13" } << "0" << cells;
}

void TestHartCommand::readShowsTheReply()
{
    QFETCH(quint16, count);
    QFETCH(quint16, status);
    QFETCH(QList<quint16>, words);
    QFETCH(bool, hex);
    QFETCH(QStringList, transactions);
    QFETCH(QString, statusText);
    QFETCH(QStringList, cells);

    if (!hex)
        setMode("pmNumberModeDEC_Rx");
    pokeReply(count, status, words);
    fixture->clear();
    click("btReadRxBuffer");

    QCOMPARE(boxes->texts(), QStringList {});
    QCOMPARE(fixture->transactions(), transactions);
    QCOMPARE(control<QLineEdit>("edReceivedDataStatus")->text(), statusText);
    // The reply grid is reshaped to the count plus its caption column.
    QCOMPARE(rxGrid()->colCount(), count + 1);
    QCOMPARE(values(rxGrid()), cells);
    QCOMPARE(rxGrid()->cell(0, 0), QStringLiteral("ПОЗ."));
    QCOMPARE(ModuleImage.rxCount, count);
}

void TestHartCommand::replyAboveTwentyFiveBytesChangesNothing()
{
    // A valid two-byte reply with status 7 is read first, so there is something that must survive
    // the refusal.
    pokeReply(2, 7, { 0x0201 });
    click("btReadRxBuffer");
    const QString decoded = control<QLabel>("lblReplyDecoded")->text();
    pokeReply(26, 9, {});
    fixture->clear();
    click("btReadRxBuffer");

    QCOMPARE(boxes->texts(),
             QStringList { "Количество принимаемых байт должно быть не более 25!" });
    // Only count and status are read; the refusal comes before any data read.
    QCOMPARE(fixture->transactions(), QStringList { "R398x2" });
    // Status, grid and decoded line still show the earlier reply, while ModuleImage.rxCount
    // already holds 26 from the header read.
    QCOMPARE(control<QLineEdit>("edReceivedDataStatus")->text(), QStringLiteral("7"));
    QCOMPARE(rxGrid()->colCount(), 3);
    QCOMPARE(values(rxGrid()), (QStringList { "01", "02" }));
    QCOMPARE(control<QLabel>("lblReplyDecoded")->text(), decoded);
    QCOMPARE(ModuleImage.rxCount, quint16(26));
}

void TestHartCommand::countKeyReleaseShapesTheGrid_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("enabled");

    // Empty and 0 leave only the caption column and disable the grid and its label.
    QTest::newRow("empty") << "" << 1 << false;
    QTest::newRow("0") << "0" << 1 << false;
    QTest::newRow("1") << "1" << 2 << true;
    // $19 is 25, the maximum, giving 26 columns.
    QTest::newRow("$19") << "$19" << 26 << true;
    // Releasing a key on an unchanged count of 3 still reshapes the grid and empties its cells.
    QTest::newRow("the same 3 again") << "3" << 4 << true;
}

void TestHartCommand::countKeyReleaseShapesTheGrid()
{
    QFETCH(QString, count);
    QFETCH(int, columns);
    QFETCH(bool, enabled);

    // Three cells are filled with 7 first, so the check after reshaping shows whether they were
    // kept.
    setCount(QStringLiteral("3"));
    for (int column = 1; column <= 3; ++column)
        txGrid()->setCell(column, 1, QStringLiteral("7"));
    setCount(count);

    QCOMPARE(boxes->texts(), QStringList {});
    QCOMPARE(txGrid()->colCount(), columns);
    QCOMPARE(txGrid()->isEnabled(), enabled);
    QCOMPARE(control<QLabel>("lblDataForTx")->isEnabled(), enabled);
    // Widening to all 26 columns shows every value cell empty and the position captions in place:
    // column 3 is position 2.
    txGrid()->setColCount(26);
    QCOMPARE(values(txGrid()), QStringList(25, QString()));
    QCOMPARE(txGrid()->cell(3, 0), QStringLiteral("2"));
}

void TestHartCommand::refusedCountLeavesTheGrid()
{
    setCount(QStringLiteral("2"));
    txGrid()->setCell(1, 1, QStringLiteral("5A"));
    // Too large, negative and non-numeric counts are each refused with the count message.
    for (const QString &bad : { QStringLiteral("26"), QStringLiteral("-1"), QStringLiteral("x") })
        setCount(bad);

    QCOMPARE(
        boxes->texts(),
        QStringList(3, QStringLiteral("Количество байт данных должно составлять от 0 до 25!")));
    // The grid keeps its two byte columns, stays enabled and keeps 5A.
    QCOMPARE(txGrid()->colCount(), 3);
    QVERIFY(txGrid()->isEnabled());
    QCOMPARE(values(txGrid()), (QStringList { "5A", "" }));
}

// The release of the key that closed an error box reaches the field with the same bad count:
// it must not raise the error again, or the keyboard could never leave the box.
void TestHartCommand::releaseOfAKeyPressedElsewhereIsIgnored()
{
    QLineEdit *count = control<QLineEdit>("edHART_TxBufferSize");
    setCount(QStringLiteral("2"));
    count->setText(QStringLiteral("26"));
    // A release with no matching press in the field, as after a box closed with Return, shows no
    // box and leaves the grid at three columns.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(count, &release);
    QCOMPARE(boxes->texts(), QStringList {});
    QCOMPARE(txGrid()->colCount(), 3);

    // A key both pressed and released in the field still counts, Shift included.
    count->setText(QStringLiteral("4"));
    // Shift changes no text, yet its press and release in the field make count 4 take effect.
    QTest::keyClick(count, Qt::Key_Shift);
    QCOMPARE(txGrid()->colCount(), 5);
}

void TestHartCommand::modeSwitchChangesOnlyTheCaption()
{
    setCount(QStringLiteral("1"));
    // The sending side is in decimal, so 255 is a valid byte. The reply side stays in hex and
    // shows 0xFF as FF.
    setMode("pmNumberModeDEC_Tx");
    txGrid()->setCell(1, 1, QStringLiteral("255"));
    pokeReply(1, 0, { 0x00FF });
    click("btReadRxBuffer");
    QCOMPARE(values(rxGrid()), QStringList { "FF" });

    // Switching modes changes the captions and the flags and leaves every cell text as it was.
    setMode("pmNumberModeHEX_Tx");
    setMode("pmNumberModeDEC_Rx");
    QCOMPARE(txGrid()->cell(0, 1), QStringLiteral("ЗН. (H)"));
    QCOMPARE(rxGrid()->cell(0, 1), QStringLiteral("ЗН. (D)"));
    QVERIFY(widget->TxHexMode);
    QVERIFY(!widget->RxHexMode);
    QCOMPARE(values(txGrid()), QStringList { "255" });
    QCOMPARE(values(rxGrid()), QStringList { "FF" });

    // The decimal 255 is now read as hexadecimal 0x255.
    fillRequest(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"));
    txGrid()->setCell(1, 1, QStringLiteral("255"));
    fixture->clear();
    click("btWriteTxBuffer");
    QCOMPARE(boxes->texts(), QStringList { "Значение должно составлять от 0 до FF!" });
    QVERIFY(fixture->transactions().isEmpty());
}

void TestHartCommand::replyIsDecodedForTheCommandSent_data()
{
    QTest::addColumn<QString>("slave");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("identity of slave 0")
        << "0"
        << "0"
        << "ID устройства 0x280000 (2621440); изготовитель 0x3F (63), тип 0x51 (81); "
           "преамбул 5; ревизии: команд 5, устройства 1, ПО 1, аппаратная 1";
    QTest::newRow("primary variable of slave 0") << "0"
                                                 << "1"
                                                 << "ПП 4 мА";
    QTest::newRow("absent slave") << "9"
                                  << "1"
                                  << "нет расшифровки: устройство не ответило";
    QTest::newRow("command the slave does not know")
        << "0"
        << "48"
        << "нет расшифровки: устройство не выполнило команду, код ответа 64 — команда не "
           "реализована";
}

// The module answers the request by itself once its modem is no longer busy; the poll sees the
// modem ready, and the reply read after that is decoded.
void TestHartCommand::replyIsDecodedForTheCommandSent()
{
    QFETCH(QString, slave);
    QFETCH(QString, command);
    QFETCH(QString, decoded);

    // Before any send in this session, the decoded line says there is nothing to decode.
    click("btReadRxBuffer");
    QCOMPARE(control<QLabel>("lblReplyDecoded")->text(),
             QStringLiteral("нет расшифровки: команда в этом сеансе не отправлялась"));
    fillRequest(slave, command, QStringLiteral("0"));
    click("btWriteTxBuffer");
    // Advancing the module's time lets its modem finish, so the reply is in place before the poll
    // reads the modem state.
    fixture->module().advance(1000);
    poll();
    fixture->clear();
    click("btReadRxBuffer");

    QCOMPARE(boxes->texts(), QStringList {});
    QCOMPARE(control<QLabel>("lblReplyDecoded")->text(), decoded);
    // The modem was seen ready: no read beyond the reply's own.
    QVERIFY(!fixture->transactions().contains(QStringLiteral("R768x1")));
}

// A reply is decoded only when the modem reported ready after its command was sent. Against a
// modem that keeps its previous reply readable while busy, and against a trigger whose
// acknowledgement was lost, the line says it cannot know instead of decoding an older reply.
void TestHartCommand::olderReplyIsNotDecoded_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("lastRead");
    QTest::addColumn<QString>("decoded");

    // In the first row the final read fetches twelve data words, the length of command 3's reply,
    // where command 0's is six as the second row shows. The bytes are the older reply, and the
    // modem-state read at the end of that read is the R768x1.
    const QString stale
        = QStringLiteral("нет расшифровки: ответ может относиться к прежней команде — ");
    // Steps: "send N" command N to slave 0, "wait" the modem's busy time, "poll" a read of the
    // modem state as the poll makes it, "read" a click on "Считать данные", or a sim command.
    QTest::newRow("read while the modem is busy") << QStringList { "hart-busy 800", "send 3",
                                                                   "wait",          "poll",
                                                                   "read",          "send 0",
                                                                   "poll",          "read" }
                                                  << QStringList { "R398x2", "R400x12", "R768x1" }
                                                  << stale
            + "модем ещё не сообщил о готовности после её отправки";
    // Here the poll after the wait sees the modem ready, so the final read decodes command 0's
    // identity reply without a modem-state read.
    QTest::newRow("busy seen by the poll, then ready")
        << QStringList { "hart-busy 800", "send 3", "wait", "poll", "read",
                         "send 0",        "poll",   "wait", "poll", "read" }
        << QStringList { "R398x2", "R400x6" }
        << "ID устройства 0x280000 (2621440); изготовитель 0x3F (63), тип 0x51 (81); "
           "преамбул 5; ревизии: команд 5, устройства 1, ПО 1, аппаратная 1";
    // The modem becomes ready during the wait, but no poll sees it. The read's own state check
    // finds it ready only after the data is fetched, so the line asks for another read.
    QTest::newRow("ready only after the read") << QStringList { "hart-busy 800", "send 3", "wait",
                                                                "poll",          "read",   "send 0",
                                                                "wait",          "read" }
                                               << QStringList { "R398x2", "R400x6", "R768x1" }
                                               << stale
            + "модем сообщил о готовности только после чтения; считайте данные ещё раз";
    // The earlier read saw the modem ready, so the second read decodes command 1's three-word
    // reply.
    QTest::newRow("read again after the modem said ready")
        << QStringList { "hart-busy 800", "send 3", "wait", "poll", "read",
                         "send 1",        "wait",   "read", "read" }
        << QStringList { "R398x2", "R400x3" } << "ПП 4 мА";
    // The fixture command before the send of command 0 loses the trigger's acknowledgement. The
    // read after the wait fetches command 0's six-word reply but does not decode it.
    QTest::newRow("acknowledgement of the trigger lost")
        << QStringList { "send 1", "wait", "poll", "read", "hart-lost-ack 1",
                         "send 0", "wait", "poll", "read" }
        // The lost acknowledgement is a failed write: no late reply to it fits a read.
        << QStringList { "R398x2", "R400x6" }
        << stale + "отправка последней команды прервалась, и неизвестно, выполнил ли её модуль";
    // The fixture command makes the send of command 0 fail at its first write, so command 1's
    // reply is still the one that fits.
    QTest::newRow("first write refused: the last command stands")
        << QStringList { "send 1", "wait", "poll", "exception 4 3", "send 0", "read" }
        << QStringList { "R398x2", "R400x3" } << "ПП 4 мА";
    // A reopen after command 1 was sent leaves its reply unproven, even though a poll runs after
    // the reopen.
    QTest::newRow("port opened again after the send")
        << QStringList { "send 1", "wait", "poll", "reopen", "poll", "read" }
        << QStringList { "R398x2", "R400x3" }
        << stale + "порт открыт заново после её отправки, и ответ может быть от другого модуля";
}

void TestHartCommand::olderReplyIsNotDecoded()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lastRead);
    QFETCH(QString, decoded);

    // The fixture log is cleared before every step, so lastRead holds only the last step's
    // transactions.
    for (const QString &step : steps) {
        fixture->clear();
        if (step.startsWith(QStringLiteral("send "))) {
            // Each send goes to slave 0 with no data bytes and the command number that follows
            // "send ".
            fillRequest(QStringLiteral("0"), step.mid(5), QStringLiteral("0"));
            click("btWriteTxBuffer");
        } else if (step == u"wait") {
            fixture->module().advance(1000);
        } else if (step == u"poll") {
            poll();
        } else if (step == u"read") {
            click("btReadRxBuffer");
        } else if (step == u"reopen") {
            // Reopens the port with the same name, speed and parity; the call must succeed.
            QVERIFY(OpenPortQuietly(ModbusParams.PortName, ModbusParams.Baud, ModbusParams.Parity));
        } else {
            fixture->command(step.toStdString());
        }
    }
    QCOMPARE(fixture->transactions(), lastRead);
    QCOMPARE(control<QLabel>("lblReplyDecoded")->text(), decoded);
}

void TestHartCommand::textsFitAndNothingOverlaps_data()
{
    QTest::addColumn<int>("larger");
    QTest::newRow("default font") << 0;
    QTest::newRow("one point larger") << 1;
}

// At the default font and one point larger: every caption fits its control, no two controls
// overlap, command 3 with four variables fits the decoded reply's three lines, and a longer
// meaning scrolls within them.
void TestHartCommand::textsFitAndNothingOverlaps()
{
    QFETCH(int, larger);
    // The application's font is in force when the widget is made, as in the tool.
    const QFont usual = QApplication::font();
    // Restores the application font when the test function returns, including an early return from
    // a failed check, so later rows and tests start with the usual font.
    struct Restore
    {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore { usual };
    QFont font = usual;
    font.setPointSize(font.pointSize() + larger);
    QApplication::setFont(font);
    // A new widget replaces the one from init, so it is built under the enlarged application font.
    widget = std::make_unique<THartCommand>();
    QCOMPARE(widget->font().pointSize(), usual.pointSize() + larger);
    widget->InitHartGrids();
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));

    fillRequest(QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("0"));
    click("btWriteTxBuffer");
    fixture->module().advance(1000);
    poll();
    // A 24-byte reply to command 3, put in place after the poll. Its decoded text has to fit the
    // three-line area without scrolling.
    pokeReply(24, 0,
              { 0x8040, 0x0000, 0x4027, 0xE0, 0x2000, 0xC841, 0x0000, 0x3F07, 0xA981, 0x39FC,
                0x9641, 0x0000 });
    click("btReadRxBuffer");
    QApplication::processEvents();
    QLabel *decoded = control<QLabel>("lblReplyDecoded");
    QScrollArea *area = control<QScrollArea>("scReplyDecoded");
    QVERIFY2(decoded->text().startsWith(QStringLiteral("ток ")), qPrintable(decoded->text()));
    // heightForWidth at the viewport's width gives the height the wrapped text needs, and that
    // must not exceed the visible height.
    QVERIFY2(decoded->heightForWidth(area->viewport()->width()) <= area->viewport()->height(),
             qPrintable(decoded->text()));

    // The identity of a revision 7 device, with every field, scrolls within the three lines.
    fillRequest(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    click("btWriteTxBuffer");
    fixture->module().advance(1000);
    poll();
    // A 22-byte identity reply, long enough to need scrolling.
    pokeReply(
        22, 0,
        { 0xE1FE, 0x0523, 0x0307, 0x0804, 0x0000, 0x0100, 0x0405, 0x0201, 0x0003, 0x0060, 0x0161 });
    click("btReadRxBuffer");
    QApplication::processEvents();
    QVERIFY2(decoded->text().endsWith(QStringLiteral("профиль 1")), qPrintable(decoded->text()));
    // The area scrolls, and the label is tall enough for all its wrapped text, so the overflow is
    // reached by scrolling rather than cut off.
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
    QVERIFY(decoded->height() >= decoded->heightForWidth(decoded->width()));

    QList<QWidget *> controls;
    // Only visible direct children count. Controls nested inside other widgets, such as the scroll
    // area, are not compared.
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            controls.append(child);
    }
    // The lower bound on the count keeps the checks from passing on a nearly empty widget.
    QVERIFY(controls.size() >= 16);
    for (QWidget *child : controls) {
        const QString name = child->objectName();
        // Word-wrapped labels are left out because their height follows their width.
        if (auto *label = qobject_cast<QLabel *>(child); label && !label->wordWrap())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(name));
        if (auto *button = qobject_cast<QPushButton *>(child))
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(name));
        if (auto *edit = qobject_cast<QLineEdit *>(child)) {
            // The text area the style leaves inside the frame, less the edit's own margins.
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.lineWidth
                = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
            // The style's contents rect, less 4 pixels for the edit's own margins, must hold five
            // digits, the most any request field accepts.
            const int room
                = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width()
                - 4;
            QVERIFY2(edit->fontMetrics().horizontalAdvance(QStringLiteral("65535")) <= room,
                     qPrintable(name + QStringLiteral(" room %1").arg(room)));
        }
        // Every pair is compared in both orders, and any overlap names both controls.
        for (QWidget *other : controls) {
            if (other != child)
                QVERIFY2(!child->geometry().intersects(other->geometry()),
                         qPrintable(name + u' ' + other->objectName()));
        }
    }
    // The caption column fits its widest caption in both grids.
    for (THartGrid *grid : { txGrid(), rxGrid() })
        QVERIFY(grid->verticalHeader()->width()
                >= grid->fontMetrics().horizontalAdvance(QStringLiteral("ЗН. (H)")));
}

QTEST_MAIN(TestHartCommand)
#include "tst_hartcommand.moc"
