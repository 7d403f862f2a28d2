#include "monitor/operatingparams.h"

#include "common/exception.h"
#include "common/guard.h"
#include "common/intparse.h"
#include "link/commerror.h"
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "link/registeraccess.h"

#include "ui_operatingparams.h"

namespace {
// 10 or 20 ms, or 100..2000 ms in steps of 100.
bool validIntegrationTime(qint32 ms)
{
    return ms == 10 || ms == 20 || (ms >= 100 && ms <= 2000 && ms % 100 == 0);
}

// A value beyond the last item selects the last item, so a read never leaves a group empty.
int itemFor(quint16 value, int count)
{
    return qMin(int(value), count - 1);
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
    if (ui->rgInputMode->itemIndex() < 0)
        throw Exception(QStringLiteral("Не задан режим входа!"));
    if (ui->rgOutputMode->itemIndex() < 0)
        throw Exception(QStringLiteral("Не задан режим выхода!"));
    const auto time = IntParse(ui->edIntegTime->text());
    if (!time || !validIntegrationTime(*time))
        throw Exception(QStringLiteral("Величина времени интегрирования должна составлять: "
                                       "10 мс, 20мс, от 100 до 2000 мс с шагом 100 мс"));
    ModuleImage.integrationTime = quint16(*time);
    ModuleImage.inputMode = quint16(ui->rgInputMode->itemIndex());
    ModuleImage.outputMode = quint16(ui->rgOutputMode->itemIndex());
    WriteOperatingParams();
}

void TOperatingParams::btReadClick()
{
    try {
        RefreshOperatingParams();
    } catch (ECommError &error) {
        error.prependMessage(QStringLiteral("Считать параметры модуля не удалось!\nПричина: "));
        throw;
    }
}

void TOperatingParams::btWriteClick()
{
    try {
        ApplyOperatingParams();
        RestartModule();
    } catch (ECommError &error) {
        error.prependMessage(QStringLiteral("Записать параметры модуля не удалось!\nПричина: "));
        throw;
    }
}
