// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/operatingparams.h"

#include "common/guard.h"
#include "link/commerror.h"
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "link/registeraccess.h"
#include "link/serviceparams.h"
#include "records/recordsink.h"

#include "ui_operatingparams.h"

namespace {
// A value beyond the last item selects the last item, so a read never leaves a group empty.
int itemFor(quint16 value, int count)
{
    return qMin(int(value), count - 1);
}

// The module just written, read from its passport now: the identity read last may be of the
// module that stood on this port and address before (a bench where modules are changed), or
// none at all. The write stands whether or not its module answers.
std::optional<ModuleIdentity> writtenModule()
{
    try {
        ReadModuleIdentity();
        return IdentityFromImage();
    } catch (const ECommError &) {
        return std::nullopt;
    }
}
} // namespace

TOperatingParams::TOperatingParams(QWidget *parent)
    : QGroupBox(parent)
    , ui(new Ui::TOperatingParams)
{
    ui->setupUi(this);
    ConnectGuarded(ui->btRead, &QPushButton::clicked, this, &TOperatingParams::btReadClick);
    ConnectGuarded(ui->btWrite, &QPushButton::clicked, this, &TOperatingParams::btWriteClick);
}

TOperatingParams::~TOperatingParams()
{
    delete ui;
}

void TOperatingParams::RefreshOperatingParams()
{
    ReadOperatingParams();
    ui->edIntegTime->setText(QString::number(ModuleImage.integrationTime));
    ui->rgInputMode->setItemIndex(itemFor(ModuleImage.inputMode, ui->rgInputMode->count()));
    ui->rgOutputMode->setItemIndex(itemFor(ModuleImage.outputMode, ui->rgOutputMode->count()));
}

void TOperatingParams::ApplyOperatingParams()
{
    WriteCheckedOperatingParams(ui->rgInputMode->itemIndex(), ui->rgOutputMode->itemIndex(),
                                ui->edIntegTime->text());
}

void TOperatingParams::btReadClick()
{
    try {
        RefreshOperatingParams();
    } catch (ECommError &error) {
        error.prependMessage(ReadOperatingParamsFailed);
        throw;
    }
}

void TOperatingParams::btWriteClick()
{
    try {
        ApplyOperatingParams();
        RecordOperatingWrite(writtenModule());
        RestartModule();
    } catch (ECommError &error) {
        error.prependMessage(WriteOperatingParamsFailed);
        throw;
    }
}
