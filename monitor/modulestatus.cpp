#include "monitor/modulestatus.h"

#include "link/moduleimage.h"
#include "link/moduleio.h"

#include "ui_modulestatus.h"

#include <QFontDatabase>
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

// Whether the palette itself sets the role to the colour in every group; an equal colour taken
// over from the application's palette does not count, as that one may change.
bool ShowsColour(const QPalette &palette, QPalette::ColorRole role, const QColor &colour)
{
    for (QPalette::ColorGroup group :
         { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        if (!palette.isBrushSet(group, role) || palette.color(group, role) != colour)
            return false;
    }
    return true;
}

// A flag that keeps its state keeps its palette: setting an equal one would still copy it and
// resolve it against the application's palette, four times a poll.
void ShowFlag(QLabel *label, bool set)
{
    const QColor &colour = set ? FlagSetColour : FlagClearColour;
    if (ShowsColour(label->palette(), QPalette::WindowText, colour))
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

TModuleStatusPanel::TModuleStatusPanel(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TModuleStatusPanel)
{
    ui->setupUi(this);

    QFont valueFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    valueFont.setBold(true);
    ui->edInputCurrent->setFont(valueFont);
    QPalette valuePalette = ui->edInputCurrent->palette();
    valuePalette.setColor(QPalette::Base, ValueBackground);
    ui->edInputCurrent->setPalette(valuePalette);

    for (QLabel *flag :
         { ui->lbInputError, ui->lbDataIsNotValid, ui->lbBadChecksum, ui->lbADC_ReadError })
        ShowFlag(flag, false);
}

TModuleStatusPanel::~TModuleStatusPanel()
{
    delete ui;
}

void TModuleStatusPanel::RefreshModuleStatus()
{
    ReadModuleStatus();
    ui->edInputCurrent->setText(QString::number(ModuleImage.currentValue));
    ShowFlag(ui->lbInputError, ModuleImage.dataFlags & OutOfRangeBit);
    ShowFlag(ui->lbDataIsNotValid, ModuleImage.dataFlags & NotValidBit);
    ShowFlag(ui->lbBadChecksum, ModuleImage.moduleFlags & ChecksumErrorBit);
    ShowFlag(ui->lbADC_ReadError, ModuleImage.moduleFlags & AdcReadErrorBit);
}
