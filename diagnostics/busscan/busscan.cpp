// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/busscan/busscan.h"

#include "common/guard.h"
#include "link/commerror.h"
#include "link/modbusparams.h"

#include "ui_busscan.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QStringList>
#include <QTableWidgetItem>

#include <algorithm>

// Stays null here; nothing in this file sets or reads it.
TBusScan *BusScan = nullptr;

namespace {
// Column indexes for setItem in showModules, one cell per column for each found module.
enum Column { ColStation, ColSpeed, ColParity, ColType, ColRegistration };

// Renders a setting as speed plus parity name, e.g. 9600 baud shows as "9600 бод " followed by
// ParityName of the parity.
QString settingText(const ScanSetting &setting)
{
    return QStringLiteral("%1 бод %2").arg(setting.baud).arg(ParityName(setting.parity));
}

// An exception code of zero means the station gave its type code. Any other code indexes
// ModbusExceptionTexts one below it, so code 1 shows the first text.
QString typeText(const FoundModule &module)
{
    if (module.exceptionCode == 0)
        return TypeText(module.typeCode);
    return QStringLiteral("Неизвестен (%1)")
        .arg(ModbusExceptionTexts[size_t(module.exceptionCode - 1)]);
}

// The flags leave out ItemIsEditable, so a found module can be selected but not edited in the
// table.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}
} // namespace

// Shows the port in force and its current setting in the label. "Использовать" stays disabled
// until showModules or a selection change finds a usable row.
TBusScan::TBusScan(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(new Ui::TBusScan)
{
    ui->setupUi(this);
    ui->lbPort->setText(
        QStringLiteral("Порт %1, сейчас %2")
            .arg(ModbusParams.PortName, settingText({ ModbusParams.Baud, ModbusParams.Parity })));
    ui->sgModules->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->sgModules->horizontalHeader()->setStretchLastSection(true);
    ui->pbScan->setValue(0);
    ui->btUse->setEnabled(false);
    ConnectGuarded(ui->btStart, &QPushButton::clicked, this, &TBusScan::btStartClick);
    ConnectGuarded(ui->btCancel, &QPushButton::clicked, this, &TBusScan::btCancelClick);
    ConnectGuarded(ui->btUse, &QPushButton::clicked, this, &TBusScan::btUseClick);
    ConnectGuarded(ui->sgModules, &QTableWidget::itemSelectionChanged, this,
                   &TBusScan::updateUseButton);
}

TBusScan::~TBusScan()
{
    delete ui;
}

// During a scan the dialog cannot close, because ScanBus is still running under btStartClick. Only
// flags are set here; btStartClick calls QDialog::reject itself once ScanBus has returned.
void TBusScan::reject()
{
    if (scanning) {
        cancelRequested = true;
        closeRequested = true;
        return;
    }
    QDialog::reject();
}

// Runs the whole scan synchronously inside the click. The window stays responsive only through the
// processEvents call in scanProgress.
void TBusScan::btStartClick()
{
    ScanRequest request;
    request.portName = ModbusParams.PortName;
    request.settings = ui->chbAllSettings->isChecked()
        ? AllScanSettings()
        : std::vector<ScanSetting> { { ModbusParams.Baud, ModbusParams.Parity } };

    // Empties the table before scanning so that no row from the previous scan can be chosen while
    // this one runs.
    modules.clear();
    showModules();
    scanning = true;
    cancelRequested = false;
    ui->btStart->setEnabled(false);
    ui->chbAllSettings->setEnabled(false);
    ui->btUse->setEnabled(false);
    // ScanBus calls scanProgress between stations and stops once it returns false.
    const ScanResult result
        = ScanBus(request, [this](const ScanProgress &progress) { return scanProgress(progress); });
    scanning = false;
    // Kept so the caller can learn through portInForceOpen that the port in force did not open
    // again.
    portOpen = result.portRestored;
    modules = result.modules;
    // Found setting by setting; the engineer looks for a station.
    std::stable_sort(
        modules.begin(), modules.end(),
        [](const FoundModule &a, const FoundModule &b) { return a.station < b.station; });
    // Fills the bar even after a cancel, so that the bar shows the scan has ended.
    ui->pbScan->setValue(ui->pbScan->maximum());

    QStringList lines;
    // The first status line counts the sorted modules; further lines name the settings whose port
    // did not open and a port that could not be reopened.
    lines << (result.cancelled ? QStringLiteral("Поиск прерван. Найдено модулей: %1")
                               : QStringLiteral("Найдено модулей: %1"))
                 .arg(int(modules.size()));
    if (!result.unopened.empty()) {
        QStringList settings;
        for (const ScanSetting &setting : result.unopened)
            settings << settingText(setting);
        lines << QStringLiteral("Порт не открылся: ") + settings.join(QStringLiteral(", "));
    }
    if (!result.portRestored)
        lines << QStringLiteral("Невозможно снова открыть ") + ModbusParams.PortName;
    ui->lbStatus->setText(lines.join(u'\n'));
    showModules();
    ui->btStart->setEnabled(true);
    ui->chbAllSettings->setEnabled(true);
    // Carries out a close that reject deferred while the scan ran.
    if (closeRequested)
        QDialog::reject();
}

bool TBusScan::scanProgress(const ScanProgress &progress)
{
    // The maximum is set on every call, so the bar follows the total that ScanBus reports.
    ui->pbScan->setMaximum(progress.total);
    ui->pbScan->setValue(progress.done);
    ui->lbStatus->setText(QStringLiteral("%1, адрес %2. Найдено модулей: %3")
                              .arg(settingText(progress.setting))
                              .arg(progress.station)
                              .arg(progress.found));
    // Each station blocks for at most its short time-out: enough to keep "Отмена" answering.
    QCoreApplication::processEvents();
    // False asks ScanBus to stop after the current station.
    return !cancelRequested;
}

void TBusScan::btCancelClick()
{
    // During a scan, "Отмена" only stops the scan and leaves the dialog open; otherwise it closes
    // the dialog.
    if (scanning)
        cancelRequested = true;
    else
        reject();
}

void TBusScan::btUseClick()
{
    const int row = ui->sgModules->currentRow();
    // Guards against a click that arrives during a scan or with no row of the current list
    // selected.
    if (scanning || row < 0 || row >= int(modules.size()))
        return;
    chosen = modules[size_t(row)];
    accept();
}

void TBusScan::updateUseButton()
{
    const int row = ui->sgModules->currentRow();
    // The button needs a selected row whose module answered with no exception. Stations that
    // answered with a Modbus exception appear in the table but cannot be chosen.
    const bool module = !scanning && !ui->sgModules->selectedItems().isEmpty() && row >= 0
        && row < int(modules.size()) && modules[size_t(row)].exceptionCode == 0;
    ui->btUse->setEnabled(module);
}

void TBusScan::showModules()
{
    QTableWidget *table = ui->sgModules;
    // clearContents keeps the header and column setup; setRowCount then trims the table to the new
    // list, including down to zero rows.
    table->clearContents();
    table->setRowCount(int(modules.size()));
    for (int row = 0; row < int(modules.size()); ++row) {
        const FoundModule &m = modules[size_t(row)];
        table->setItem(row, ColStation, cell(QString::number(m.station)));
        table->setItem(row, ColSpeed, cell(QString::number(m.setting.baud)));
        table->setItem(row, ColParity, cell(ParityName(m.setting.parity)));
        table->setItem(row, ColType, cell(typeText(m)));
        table->setItem(row, ColRegistration,
                       cell(m.registration ? RegistrationText(*m.registration) : QString()));
    }
    // The first row is preselected so that "Использовать" is ready at once.
    if (!modules.empty())
        table->selectRow(0);
    // Called directly so the button reflects the rebuilt list even when it is empty.
    updateUseButton();
}
