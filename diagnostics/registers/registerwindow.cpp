// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/registers/registerwindow.h"

#include "ui_registers.h"

#include "common/guard.h"
#include "common/timer.h"
#include "diagnostics/registers/registermap.h"
#include "link/registeraccess.h"
#include "link/registers.h"
#include "platform/inputbox.h"
#include "platform/messagebox.h"

#include <QHeaderView>

#include <algorithm>
#include <vector>

TRegisters *Registers = nullptr;

namespace {

// Column indexes for the register table; showRow fills the last three columns.
enum Column { ColAddress, ColName, ColBlock, ColAccess, ColHex, ColDecimal, ColDecoded };

QString HexText(quint16 value)
{
    // toUpper also turns the prefix into "0X", so replace restores "0x". For example, 43981
    // becomes "0xABCD".
    return QStringLiteral("0x%1")
        .arg(value, 4, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QLatin1String("0X"), QLatin1String("0x"));
}

QString AccessCell(const RegisterInfo &info)
{
    // Adds the extra properties to the access letters. For example, the registration number shows
    // "R/W, разблокировка".
    QString text = AccessText(info.access);
    if (info.unlock)
        text += QStringLiteral(", разблокировка");
    if (info.effect != RegisterEffect::None)
        text += QStringLiteral(", команда");
    return text;
}

// The consequence sentence added to a command's confirmation; it is empty for an ordinary
// register.
QString EffectWords(RegisterEffect effect)
{
    switch (effect) {
    case RegisterEffect::Restart:
        return QStringLiteral("Модуль будет перезапущен и некоторое время не будет отвечать.");
    case RegisterEffect::Unlock:
        return QStringLiteral("Следующая запись в защищённый регистр будет разрешена.");
    case RegisterEffect::HartTrigger:
        return QStringLiteral("Модуль отправит подготовленный запрос HART.");
    case RegisterEffect::None:
        break;
    }
    return {};
}

} // namespace

TRegisters::TRegisters(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TRegisters)
{
    ui->setupUi(this);
    refresh = new Timer(this);
    const auto map = RegisterMap();
    // One row per map entry in map order, so a row index is also an index into RegisterMap().
    // showRow, btWriteClick and writeRegister rely on this.
    ui->sgRegisters->setRowCount(int(map.size()));
    for (int row = 0; row < int(map.size()); ++row) {
        const RegisterInfo &info = map[row];
        const auto cell = [this, row](int column, const QString &text) {
            auto *item = new QTableWidgetItem(text);
            ui->sgRegisters->setItem(row, column, item);
        };
        cell(ColAddress, QStringLiteral("%1 (%2)").arg(info.address).arg(HexText(info.address)));
        cell(ColName, info.name);
        cell(ColBlock, BlockText(info));
        cell(ColAccess, AccessCell(info));
        // The widest values, so that the columns are sized for any value read later.
        cell(ColHex, HexText(0xFFFF));
        cell(ColDecimal, QString::number(0xFFFF));
        cell(ColDecoded, {});
    }
    ui->sgRegisters->verticalHeader()->hide();
    // Rows are one line of text high with a small margin.
    ui->sgRegisters->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    ui->sgRegisters->resizeColumnsToContents();
    // Digits are wider than letters in many fonts: room for the widest hexadecimal word.
    ui->sgRegisters->setColumnWidth(
        ColHex, fontMetrics().horizontalAdvance(QStringLiteral("0x00000")) + 12);
    // Replaces the sizing placeholders. Nothing is read yet, so readable registers show blank
    // values and write-only ones show a dash.
    for (int row = 0; row < int(map.size()); ++row)
        showRow(row);
    ui->sgRegisters->horizontalHeader()->setStretchLastSection(true);
    ConnectGuarded(ui->btRead, &QPushButton::clicked, this, &TRegisters::btReadClick);
    ConnectGuarded(ui->btWrite, &QPushButton::clicked, this, &TRegisters::btWriteClick);
    ConnectGuarded(ui->btRawRead, &QPushButton::clicked, this, &TRegisters::btRawReadClick);
    ConnectGuarded(ui->btRawWrite, &QPushButton::clicked, this, &TRegisters::btRawWriteClick);
    ConnectGuarded(ui->chbxRefresh, &QCheckBox::toggled, this, &TRegisters::chbxRefreshClick);
    // A new period applies at once through the same handler as the check box.
    ConnectGuarded(ui->seRefresh, &QSpinBox::valueChanged, this, &TRegisters::chbxRefreshClick);
    ConnectGuarded(refresh, &Timer::timeout, this, &TRegisters::refreshTick);
    ConnectGuarded(ui->btClose, &QPushButton::clicked, this, &QDialog::accept);
}

TRegisters::~TRegisters()
{
    delete ui;
}

void TRegisters::showRow(int row)
{
    const RegisterInfo &info = RegisterMap()[row];
    // A register counts as read only while values holds its address.
    const auto found = values.find(info.address);
    const std::optional<quint16> value
        = found == values.end() ? std::nullopt : std::optional(found->second);
    // A dash marks a value that cannot be read; an empty cell means a value not read yet.
    const QString unread = info.access == RegisterAccess::Write ? QStringLiteral("—") : QString();
    ui->sgRegisters->item(row, ColHex)->setText(value ? HexText(*value) : unread);
    ui->sgRegisters->item(row, ColDecimal)->setText(value ? QString::number(*value) : unread);
    QTableWidgetItem *decoded = ui->sgRegisters->item(row, ColDecoded);
    decoded->setText(DecodedText(info, value));
    // The tooltip carries the full decoded text, in case it does not fit the stretched last
    // column.
    decoded->setToolTip(decoded->text());
}

void TRegisters::btReadClick()
{
    // Each store call reads into this buffer, which holds MaxReadCount words.
    std::vector<quint16> buffer(MaxReadCount);
    const auto store = [this, &buffer](quint16 first, quint16 count) {
        // If ReadRegisters raises, the loop stops. Blocks stored before the failure keep their new
        // values.
        ReadRegisters(first, count, buffer.data());
        for (quint16 i = 0; i < count; ++i)
            values[quint16(first + i)] = buffer[i];
    };
    // What was read before a failure stays shown; the failure itself goes to the error box.
    struct Show
    {
        TRegisters *window;
        // Runs on a normal return and when a read raises, so the table is repainted in both cases.
        ~Show()
        {
            for (int row = 0; row < window->ui->sgRegisters->rowCount(); ++row)
                window->showRow(row);
        }
    } show { this };
    // Old reply data are dropped before reading, so a shorter new reply does not leave words from
    // an earlier one on screen.
    for (quint16 reg = RegHartRxData; reg < RegHartRxData + HartDataWordsMax; ++reg)
        values.erase(reg);
    for (const ReadBlock &block : ReadableBlocks()) {
        store(block.first, block.count);
        // The reply data are as long as the reply says; a count past 25 reads nothing more.
        if (block.first == RegHartRxCount) {
            // The count is in bytes and is rounded up to whole words. For example, 5 bytes gives
            // (5 + 1) / 2 = 3 words read from RegHartRxData.
            const quint16 bytes = values[RegHartRxCount];
            if (bytes >= 1 && bytes <= HartDataBytesMax)
                store(RegHartRxData, quint16((bytes + 1) / 2));
        }
    }
}

bool TRegisters::passwordGiven()
{
    // The gate is asked only until it accepts once. After that, every protected write in this
    // window goes through without asking. With no gate set, the answer stays whatever
    // passwordAccepted already holds.
    if (!passwordAccepted && passwordGate)
        passwordAccepted = passwordGate();
    return passwordAccepted;
}

bool TRegisters::confirm(const QString &text)
{
    // "No" is the default button, so only an explicit "Yes" returns true.
    return platform::ShowMessageBox({ this, text, QStringLiteral("Запись в модуль"),
                                      platform::MsgIcon::Question, platform::MsgButtons::YesNo,
                                      platform::MsgResult::No })
        == platform::MsgResult::Yes;
}

void TRegisters::btWriteClick()
{
    // The row indexes the map directly, because the constructor built one row per map entry.
    const int row = ui->sgRegisters->currentRow();
    const auto say = [this](const QString &text) {
        platform::ShowMessageBox({ this, text, QString(), platform::MsgIcon::Information });
    };
    if (row < 0) {
        say(QStringLiteral("Выберите регистр в таблице."));
        return;
    }
    const RegisterInfo &info = RegisterMap()[row];
    if (info.access == RegisterAccess::Read) {
        say(QStringLiteral("Регистр %1 только для чтения.").arg(info.address));
        return;
    }
    if (info.wizardOnly) {
        say(QStringLiteral("Коэффициенты калибровки записывает только мастер калибровки."));
        return;
    }
    // Write-only words without an effect are parts of larger blocks, such as the HART request.
    // They are refused here and left to the raw write.
    if (info.access == RegisterAccess::Write && info.effect == RegisterEffect::None) {
        say(QStringLiteral("Регистр %1 только для записи: запишите его произвольным запросом.")
                .arg(info.address));
        return;
    }
    if (info.effect != RegisterEffect::None) {
        // Only the unlock command needs the password. Restart and the HART trigger need only a
        // confirmation.
        if (info.effect == RegisterEffect::Unlock && !passwordGiven())
            return;
        if (confirm(QStringLiteral("%1 (регистр %2): записать 0xAAAA?\n%3")
                        .arg(info.name)
                        .arg(info.address)
                        .arg(EffectWords(info.effect))))
            writeRegister(info, CommandWord);
        return;
    }
    const auto blockStart = values.find(info.blockFirst);
    const auto oldValue = values.find(info.address);
    // A block write needs the values last read for its other words, so at least the register and
    // its block's first word must have been read.
    if (oldValue == values.end() || blockStart == values.end()) {
        say(QStringLiteral("Сначала считайте регистры."));
        return;
    }
    // The password is asked before the value, so a refused password ends the write without any
    // typing.
    if (info.unlock && !passwordGiven())
        return;
    const QString typed = platform::InputBox(
        { this, QStringLiteral("Запись в модуль"),
          QStringLiteral("%1 (регистр %2), новое значение:").arg(info.name).arg(info.address),
          QString::number(oldValue->second) });
    const std::optional<quint16> value = ParseRegisterValue(typed);
    if (!value) {
        say(QStringLiteral("«%1» — не число 0..65535.").arg(typed));
        return;
    }
    if (*value == oldValue->second)
        return;
    // The confirmation shows the old and new numbers and their decoded texts. For example, output
    // mode 1 to 2 shows "1 → 2" and "4..20 мА → выход выключен".
    const QString question
        = QStringLiteral("%1 (регистр %2):\n%3 → %4\n%5 → %6\nЗаписать?")
              .arg(info.name)
              .arg(info.address)
              .arg(oldValue->second)
              .arg(*value)
              .arg(DecodedText(info, oldValue->second), DecodedText(info, *value));
    if (confirm(question))
        writeRegister(info, *value);
}

void TRegisters::writeRegister(const RegisterInfo &info, quint16 value)
{
    switch (info.effect) {
    case RegisterEffect::Restart:
        // Restart goes through RestartModule instead of a plain register write; the value is not
        // used.
        RestartModule();
        return;
    case RegisterEffect::Unlock:
    case RegisterEffect::HartTrigger:
        WriteRegister(info.address, value);
        return;
    case RegisterEffect::None:
        break;
    }
    // A block member travels with its block: the other members keep the values last read.
    std::vector<quint16> block(info.blockCount);
    // Every other word of the block is sent with its last read value. values.at raises if a member
    // was never read.
    for (quint16 i = 0; i < info.blockCount; ++i)
        block[i] = values.at(quint16(info.blockFirst + i));
    // The written register replaces its own word. For example, address 273 in block 272..274 is
    // word 1.
    block[info.address - info.blockFirst] = value;
    if (info.unlock)
        UnlockAndWriteRegisters(info.blockFirst, info.blockCount, block.data());
    else
        WriteRegisters(info.blockFirst, info.blockCount, block.data());
    // Reached only if the write did not raise, so the table never shows a value the module
    // refused.
    values[info.address] = value;
    const auto map = RegisterMap();
    // Repaints every row of the same block, since they all travelled in this write.
    for (int row = 0; row < int(map.size()); ++row)
        if (map[row].blockFirst == info.blockFirst)
            showRow(row);
}

void TRegisters::btRawReadClick()
{
    const auto first = quint16(ui->seRawAddress->value());
    const auto count = quint16(ui->seRawCount->value());
    // The range must end at or before 65535. For example, first 65530 with count 6 is allowed, but
    // count 10 reaches 65540 and is refused.
    if (first + count > 0x10000) {
        ui->mmRaw->setPlainText(QStringLiteral("Адреса кончаются на 65535."));
        return;
    }
    std::vector<quint16> buffer(count);
    ReadRegisters(first, count, buffer.data());
    QStringList lines;
    for (quint16 i = 0; i < count; ++i)
        lines << QStringLiteral("%1: %2  %3").arg(first + i).arg(HexText(buffer[i])).arg(buffer[i]);
    ui->mmRaw->setPlainText(lines.join(u'\n'));
}

void TRegisters::btRawWriteClick()
{
    const auto first = quint16(ui->seRawAddress->value());
    std::vector<quint16> block;
    // Empty parts are skipped, so "1,,2" writes two words. The first part that does not parse
    // stops the write and is named in the memo.
    for (const QString &part : ui->edRawValues->text().split(u',', Qt::SkipEmptyParts)) {
        const std::optional<quint16> value = ParseRegisterValue(part);
        if (!value) {
            ui->mmRaw->setPlainText(
                QStringLiteral("«%1» — не число 0..65535.").arg(part.trimmed()));
            return;
        }
        block.push_back(*value);
    }
    if (block.empty() || first + block.size() > 0x10000) {
        ui->mmRaw->setPlainText(
            QStringLiteral("Введите значения через запятую; адреса кончаются на 65535."));
        return;
    }
    // A raw write may touch protected registers, so it always needs the password.
    if (!passwordGiven())
        return;
    QStringList words;
    for (const quint16 value : block)
        words << QString::number(value);
    if (!confirm(QStringLiteral("Записать функцией 16 с адреса %1: %2?")
                     .arg(first)
                     .arg(words.join(QStringLiteral(", ")))))
        return;
    // Writes the words to consecutive addresses from first in one transaction.
    WriteRegisters(first, quint16(block.size()), block.data());
    ui->mmRaw->setPlainText(
        QStringLiteral("Записано регистров: %1 с адреса %2.").arg(block.size()).arg(first));
}

void TRegisters::chbxRefreshClick()
{
    // The spin box is in seconds and the timer in milliseconds. The timer runs only while the box
    // is checked.
    refresh->setInterval(ui->seRefresh->value() * 1000);
    refresh->setEnabled(ui->chbxRefresh->isChecked());
}

void TRegisters::refreshTick()
{
    // A failing link stops the refresh, so the error is shown once, not every period.
    struct StopOnFailure
    {
        TRegisters *window;
        bool done = false;
        // Runs when btReadClick raises before done is set. Unchecking the box fires toggled, which
        // reaches chbxRefreshClick and disables the timer.
        ~StopOnFailure()
        {
            if (!done)
                window->ui->chbxRefresh->setChecked(false);
        }
    } stop { this };
    btReadClick();
    stop.done = true;
}
