// SPDX-License-Identifier: GPL-3.0-or-later
#include "hart/hartparams.h"

#include "common/exception.h"
#include "common/guard.h"
#include "common/readintfield.h"
#include "link/hartio.h"
#include "link/moduleimage.h"

#include "ui_hartparams.h"

// Starts null; the dialog's constructor does not set it.
TfrmHART_Params *frmHART_Params = nullptr;

namespace {
// Positions in the master-address radio group: 0 stands for master address 0, 1 for any other
// address read.
constexpr int PrimaryMaster = 0;
constexpr int SecondaryMaster = 1;
} // namespace

TfrmHART_Params::TfrmHART_Params(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                  | Qt::WindowCloseButtonHint)
    , ui(new Ui::TfrmHART_Params)
{
    ui->setupUi(this);
    // With no position chosen, Write refuses until the engineer reads the settings or picks a
    // master.
    ui->rgMasterAddress->setItemIndex(-1);
    ConnectGuarded(ui->btReadHART_Params, &QPushButton::clicked, this,
                   &TfrmHART_Params::btReadHART_ParamsClick);
    ConnectGuarded(ui->btWriteHART_Params, &QPushButton::clicked, this,
                   &TfrmHART_Params::btWriteHART_ParamsClick);
    ConnectGuarded(ui->btnSetByDefault, &QPushButton::clicked, this,
                   &TfrmHART_Params::btnSetByDefaultClick);
    ConnectGuarded(ui->Button1, &QPushButton::clicked, this, &TfrmHART_Params::Button1Click);
    setFixedSize(sizeHint());
}

TfrmHART_Params::~TfrmHART_Params()
{
    delete ui;
}

void TfrmHART_Params::btReadHART_ParamsClick()
{
    ReadHartParams();
    ui->lbHART_Version->setText(QString::number(ModuleImage.hartVersion));
    // Any non-zero address shows as secondary: a read of 1 or 2 selects position 1.
    ui->rgMasterAddress->setItemIndex(ModuleImage.masterAddress == 0 ? PrimaryMaster
                                                                     : SecondaryMaster);
    ui->edPollingPeriod->setText(QString::number(ModuleImage.pollingPeriod));
    ui->edCountTries->setText(QString::number(ModuleImage.retryCount));
}

void TfrmHART_Params::btWriteHART_ParamsClick()
{
    // -1 while neither master is chosen.
    const int master = ui->rgMasterAddress->itemIndex();
    if (master < 0)
        throw Exception(QStringLiteral("Не задан адрес мастера!"));
    // The radio position is the address written: 0 or 1.
    ModuleImage.masterAddress = quint16(master);
    // ModuleImage is updated field by field, so if the retry count is rejected after this, the new
    // master and period sit in ModuleImage unwritten.
    ModuleImage.pollingPeriod = quint16(ReadIntField(
        ui->edPollingPeriod, ui->edPollingPeriod->text(),
        QStringLiteral("Значение периода поллинга должно составлять от 1 до 255 мин!"), 1, 255, 0));
    ModuleImage.retryCount = quint16(ReadIntField(
        ui->edCountTries, ui->edCountTries->text(),
        QStringLiteral("Значение количества переспросов должно составлять от 3 до 20!"), 3, 20, 0));
    // The module gets the three values only here, after every check has passed.
    WriteHartParams();
}

void TfrmHART_Params::btnSetByDefaultClick()
{
    // The defaults only fill the form; nothing reaches the module until Write.
    ui->rgMasterAddress->setItemIndex(PrimaryMaster);
    ui->edPollingPeriod->setText(QStringLiteral("3"));
    ui->edCountTries->setText(QStringLiteral("3"));
}

void TfrmHART_Params::Button1Click()
{
    // Closes without reading or writing anything.
    close();
}
