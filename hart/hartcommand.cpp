// SPDX-License-Identifier: GPL-3.0-or-later
#include "hart/hartcommand.h"

#include "common/exception.h"
#include "common/guard.h"
#include "common/intparse.h"
#include "common/readintfield.h"
#include "link/hartio.h"
#include "link/moduleimage.h"
#include "link/registeraccess.h"
#include "link/registers.h"

#include "ui_hartcommand.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include <span>

namespace {
constexpr int CaptionColumn = 0;
constexpr int CaptionRow = 0;
constexpr int ValueRow = 1;
// The grids hold one more column than this, column 0 being the captions, so data position p sits
// in column p + 1.
constexpr int DataColumns = THartGrid::DataColumnsMax;
// Base colour of the received status field, set in the constructor.
const QColor Silver(192, 192, 192);
// What a line edit keeps free beside its text: two pixels of margin on each side and the cursor.
constexpr int LineEditTextPadding = 6;
// The decoded reply shows three lines at a time; the group keeps room for them.
constexpr int DecodedLines = 3;

// Wide enough for the five characters a field takes, and no wider.
void FitToFiveCharacters(QLineEdit *edit)
{
    // The option copies the edit's own state and frame width, so sizeFromContents adds the frame
    // that this style draws around that edit.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QFontMetrics metrics(edit->font());
    // The text box is the advance of "00000" plus the margins and cursor, one font line high.
    const QSize text(metrics.horizontalAdvance(QStringLiteral("00000")) + LineEditTextPadding,
                     metrics.height());
    edit->setFixedWidth(
        edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width());
}

QString modeCaption(bool hex)
{
    // The value row's caption tells which radix its cells are in.
    return hex ? QStringLiteral("ЗН. (H)") : QStringLiteral("ЗН. (D)");
}

QString byteText(quint8 value, bool hex)
{
    // Hexadecimal is two upper-case digits padded with zero, e.g. 10 reads "0A"; decimal has no
    // padding, e.g. "10".
    return hex ? QStringLiteral("%1").arg(value, 2, 16, QChar(u'0')).toUpper()
               : QString::number(value);
}
} // namespace

THartCommand::THartCommand(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::THartCommand)
{
    ui->setupUi(this);
    ui->sgReceivedBuffer->setReadOnlyGrid(true);
    QPalette status = ui->edReceivedDataStatus->palette();
    status.setColor(QPalette::Base, Silver);
    ui->edReceivedDataStatus->setPalette(status);
    // The filter lets key releases in the byte-count field resize the send grid; see eventFilter.
    ui->edHART_TxBufferSize->installEventFilter(this);
    for (QLineEdit *edit :
         { ui->edSlaveAddress, ui->edCmdNumber, ui->edHART_TxBufferSize, ui->edReceivedDataStatus })
        FitToFiveCharacters(edit);
    // Three lines in view; a longer meaning (an identity of a later revision, every status
    // bit) scrolls within them.
    ui->scReplyDecoded->setFixedHeight(DecodedLines
                                           * ui->lblReplyDecoded->fontMetrics().lineSpacing()
                                       + 2 * ui->scReplyDecoded->frameWidth());

    ConnectGuarded(ui->btWriteTxBuffer, &QPushButton::clicked, this,
                   &THartCommand::btWriteTxBufferClick);
    ConnectGuarded(ui->btReadRxBuffer, &QPushButton::clicked, this,
                   &THartCommand::btReadRxBufferClick);
    ConnectGuarded(ui->pmClearTxBuffer, &QAction::triggered, this,
                   &THartCommand::pmClearTxBufferClick);
    // Both radix actions share one handler, and each lambda passes its own action so the handler
    // can tell which was chosen.
    for (const QAction *item : { ui->pmNumberModeDEC_Tx, ui->pmNumberModeHEX_Tx })
        ConnectGuarded(item, &QAction::triggered, this,
                       [this, item] { pmNumberModeTxClick(item); });
    for (const QAction *item : { ui->pmNumberModeDEC_Rx, ui->pmNumberModeHEX_Rx })
        ConnectGuarded(item, &QAction::triggered, this,
                       [this, item] { pmNumberModeRxClick(item); });
    // Right-clicking either grid pops its menu at the cursor: PopupMenu1 for the send grid,
    // PopupMenu2 for the received grid.
    ConnectGuarded(ui->sgTransferedBuffer, &QWidget::customContextMenuRequested, this,
                   [this] { ui->PopupMenu1->popup(QCursor::pos()); });
    ConnectGuarded(ui->sgReceivedBuffer, &QWidget::customContextMenuRequested, this,
                   [this] { ui->PopupMenu2->popup(QCursor::pos()); });
}

THartCommand::~THartCommand()
{
    delete ui;
}

void THartCommand::InitHartGrids()
{
    // Both grids start in hexadecimal, matching the caption set below.
    TxHexMode = true;
    RxHexMode = true;
    for (THartGrid *grid : { ui->sgTransferedBuffer, ui->sgReceivedBuffer }) {
        // Row 0 holds position numbers 0..DataColumns-1 and row 1 the values; column 0 holds the
        // row captions.
        grid->setColCount(DataColumns + 1);
        grid->setCell(CaptionColumn, CaptionRow, QStringLiteral("ПОЗ."));
        grid->setCell(CaptionColumn, ValueRow, modeCaption(true));
        for (int position = 0; position < DataColumns; ++position)
            grid->setCell(position + 1, CaptionRow, QString::number(position));
    }
}

void THartCommand::btWriteTxBufferClick()
{
    // Address, command and count are stored in ModuleImage one after another, before any grid cell
    // is read.
    ModuleImage.slaveAddress = quint16(ReadIntField(
        ui->edSlaveAddress, ui->edSlaveAddress->text(),
        QStringLiteral("Значение адреса подчиненного устройства должно составлять от 0 до 15!"), 0,
        15, 0));
    ModuleImage.commandNumber = quint16(ReadIntField(
        ui->edCmdNumber, ui->edCmdNumber->text(),
        QStringLiteral("Значение номера команды должно составлять от 0 до 255!"), 0, 255, 0));
    ModuleImage.txCount = quint16(ReadIntField(
        ui->edHART_TxBufferSize, ui->edHART_TxBufferSize->text(),
        QStringLiteral("Количество байт данных должно составлять от 0 до 25!"), 0, 25, 0));

    THartGrid *grid = ui->sgTransferedBuffer;
    for (int i = 0; i < ModuleImage.txCount; ++i) {
        const int column = i + 1;
        // A position the grid shows no column for counts as empty.
        const QString text = column < grid->colCount() ? grid->cell(column, ValueRow) : QString();
        if (text.isEmpty()) {
            ModuleImage.txBytes[i] = 0;
            continue;
        }
        // A hexadecimal cell holds bare digits: no sign, blank or prefix of its own.
        const std::optional<qint32> value
            = IntParse(TxHexMode ? QStringLiteral("0x") + text : text);
        if (!value || *value < 0 || *value > 255) {
            grid->setCell(column, ValueRow, QStringLiteral("???"));
            throw Exception(TxHexMode ? QStringLiteral("Значение должно составлять от 0 до FF!")
                                      : QStringLiteral("Значение должно составлять от 0 до 255!"));
        }
        ModuleImage.txBytes[i] = quint8(*value);
    }
    // Sent only after every one of txCount bytes has been stored.
    exchange.Send();
}

void THartCommand::btReadRxBufferClick()
{
    // Taken before the response is read; both Decoded calls below get this same value.
    const bool replyIn = exchange.ReplyIn();
    ReadHartResponse();
    ui->edReceivedDataStatus->setText(QString::number(ModuleImage.rxStatus));
    THartGrid *grid = ui->sgReceivedBuffer;
    for (int i = 0; i < ModuleImage.rxCount; ++i)
        grid->setCell(i + 1, ValueRow, byteText(ModuleImage.rxBytes[i], RxHexMode));
    // Columns past rxCount are dropped, so a reply shorter than the last one shows no stale bytes;
    // zero leaves only the caption column.
    grid->setColCount(ModuleImage.rxCount + 1);
    // first() needs rxCount to be no larger than the rxBytes array.
    const std::span<const quint8> data = std::span(ModuleImage.rxBytes).first(ModuleImage.rxCount);
    ui->lblReplyDecoded->setText(exchange.Decoded(replyIn, data, ModuleImage.rxStatus));
    // No ready modem seen since the send: ask the modem now, after the reply's own reads. What
    // was read stays undecoded (the reply may have come in between), but the next read is known.
    if (!replyIn && exchange.Command()) {
        exchange.ModemStateRead(ReadRegister(RegModemState));
        ui->lblReplyDecoded->setText(exchange.Decoded(replyIn, data, ModuleImage.rxStatus));
    }
}

void THartCommand::ModemStateRead(quint16 state)
{
    // The same modem-state update the read button makes, for a state read elsewhere.
    exchange.ModemStateRead(state);
}

void THartCommand::edHART_TxBufferSizeKeyUp()
{
    const QString text = ui->edHART_TxBufferSize->text();
    int count = 0;
    // An empty field counts as zero without a range check, so the grid can be emptied by deleting
    // the text.
    if (!text.isEmpty())
        count = ReadIntField(ui->edHART_TxBufferSize, text,
                             QStringLiteral("Количество байт данных должно составлять от 0 до 25!"),
                             0, 25, 0);
    // Every value cell is cleared before the resize, so bytes typed under the old count do not
    // reappear when the grid grows back.
    pmClearTxBufferClick();
    THartGrid *grid = ui->sgTransferedBuffer;
    grid->setColCount(count + 1);
    // With no bytes to send, the grid and its label are disabled.
    grid->setEnabled(count > 0);
    ui->lblDataForTx->setEnabled(count > 0);
    grid->repaint();
}

void THartCommand::pmClearTxBufferClick()
{
    // Clears all data columns, not only the ones the grid currently shows.
    for (int column = 1; column <= DataColumns; ++column)
        ui->sgTransferedBuffer->setCell(column, ValueRow, QString());
}

void THartCommand::pmNumberModeTxClick(const QAction *sender)
{
    // Any action but HEX means decimal. Only the caption changes: cells already typed are read in
    // the new radix at the next send.
    TxHexMode = sender == ui->pmNumberModeHEX_Tx;
    ui->sgTransferedBuffer->setCell(CaptionColumn, ValueRow, modeCaption(TxHexMode));
}

void THartCommand::pmNumberModeRxClick(const QAction *sender)
{
    // Values already shown keep their old radix until the next read.
    RxHexMode = sender == ui->pmNumberModeHEX_Rx;
    ui->sgReceivedBuffer->setCell(CaptionColumn, ValueRow, modeCaption(RxHexMode));
}

bool THartCommand::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edHART_TxBufferSize) {
        if (event->type() == QEvent::FocusIn) {
            // Keys pressed before focus came in are forgotten, so a release without a press seen
            // here, such as the Tab that moved focus, does not resize the grid.
            countKeysDown.clear();
        } else if (event->type() == QEvent::KeyPress) {
            countKeysDown.insert(static_cast<const QKeyEvent *>(event)->key());
        } else if (event->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<const QKeyEvent *>(event);
            if (countKeysDown.contains(key->key())) {
                // An auto-repeat release keeps the key in the set, so each repeat resizes the grid
                // and only the real release removes it.
                if (!key->isAutoRepeat())
                    countKeysDown.remove(key->key());
                RunGuarded([this] { edHART_TxBufferSizeKeyUp(); });
            }
        }
    }
    // Events are never consumed here: the edit still receives every key.
    return QWidget::eventFilter(watched, event);
}
