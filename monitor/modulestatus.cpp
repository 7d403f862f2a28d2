#include "monitor/modulestatus.h"

#include "common/chromecache.h"
#include "common/fixedfont.h"
#include "common/palettecolour.h"

#include "link/moduleimage.h"
#include "link/moduleio.h"

#include "ui_modulestatus.h"

#include <QPalette>

namespace {

const QColor FlagSetColour(255, 0, 0);
const QColor FlagClearColour(128, 128, 128);
const QColor ValueBackground(192, 192, 192);

// Bits of registers 1024 (module flags) and 1025 (data flags) that the panel shows.
constexpr quint16 ChecksumErrorBit = 1u << 3;
constexpr quint16 AdcReadErrorBit = 1u << 4;
constexpr quint16 OutOfRangeBit = 1u << 0;
constexpr quint16 NotValidBit = 1u << 1;

// Each poll shows every flag and the value, but only what changed is painted, and at once: the
// next register access blocks the thread before the event loop could paint it.
void ShowFlag(QLabel *label, bool set)
{
    if (SetPaletteColour(label, QPalette::WindowText, set ? FlagSetColour : FlagClearColour))
        label->repaint();
}

void ShowValue(QLineEdit *field, quint16 value)
{
    const QString text = QString::number(value);
    if (field->text() == text)
        return;
    field->setText(text);
    field->repaint();
}

} // namespace

TModuleStatusPanel::TModuleStatusPanel(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TModuleStatusPanel)
{
    ui->setupUi(this);

    QFont valueFont = FixedPitchFont();
    valueFont.setBold(true);
    ui->edInputCurrent->setFont(valueFont);
    QPalette valuePalette = ui->edInputCurrent->palette();
    valuePalette.setColor(QPalette::Base, ValueBackground);
    ui->edInputCurrent->setPalette(valuePalette);

    for (QLabel *flag :
         { ui->lbInputError, ui->lbDataIsNotValid, ui->lbBadChecksum, ui->lbADC_ReadError })
        ShowFlag(flag, false);
    CacheStaticChrome(this);
}

TModuleStatusPanel::~TModuleStatusPanel()
{
    delete ui;
}

void TModuleStatusPanel::RefreshModuleStatus()
{
    ReadModuleStatus();
    ShowValue(ui->edInputCurrent, ModuleImage.currentValue);
    ShowFlag(ui->lbInputError, ModuleImage.dataFlags & OutOfRangeBit);
    ShowFlag(ui->lbDataIsNotValid, ModuleImage.dataFlags & NotValidBit);
    ShowFlag(ui->lbBadChecksum, ModuleImage.moduleFlags & ChecksumErrorBit);
    ShowFlag(ui->lbADC_ReadError, ModuleImage.moduleFlags & AdcReadErrorBit);
}
