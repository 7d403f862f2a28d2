// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/modulestatus.h"

#include "common/chromecache.h"
#include "common/fixedfont.h"
#include "common/palettecolour.h"
#include "common/stalelook.h"

#include "common/guard.h"
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "monitor/currentscale.h"
#include "monitor/pollsample.h"
#include "platform/clock.h"

#include "ui_modulestatus.h"

#include <QImage>
#include <QPalette>

namespace {

const QColor FlagSetColour(255, 0, 0);
const QColor FlagClearColour(128, 128, 128);
const QColor ValueBackground(192, 192, 192);
const QColor StaleValueText(128, 128, 128);

// The widest reading the milliampere label can show, so that no reading moves the layout.
constexpr quint16 WidestCurrent = 65535;
constexpr quint16 PercentMode = 1;

// The milliampere label repeats the microampere field for the eye: ten paintings a second are
// as many as a reader can follow, and a fast poll does not pay for more.
constexpr qint64 ScaledPaintGapMs = 100;

// Each poll shows every flag and the value, but only what changed is painted, and at once: the
// next register access blocks the thread before the event loop could paint it. A set flag is
// bold as well as red, so that it reads without telling the colours apart.
void ShowFlag(QLabel *label, bool set)
{
    if (!SetPaletteColour(label, QPalette::WindowText, set ? FlagSetColour : FlagClearColour))
        return;
    QFont font = label->font();
    font.setBold(set);
    label->setFont(font);
    label->repaint();
}

// A flag takes the room of its bold text from the start, so that setting it moves nothing and
// the layout is not asked again.
void FixBoldSize(QLabel *label)
{
    const QFont normal = label->font();
    QFont bold = normal;
    bold.setBold(true);
    label->setFont(bold);
    label->setFixedSize(label->sizeHint());
    label->setFont(normal);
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
    tmScaledCurrent.setObjectName(QStringLiteral("tmScaledCurrent"));
    tmScaledCurrent.setSingleShot(true);
    ConnectGuarded(&tmScaledCurrent, &QTimer::timeout, this,
                   &TModuleStatusPanel::tmScaledCurrentTimer);

    QFont valueFont = FixedPitchFont();
    valueFont.setBold(true);
    ui->edInputCurrent->setFont(valueFont);
    QPalette valuePalette = ui->edInputCurrent->palette();
    valuePalette.setColor(QPalette::Base, ValueBackground);
    ui->edInputCurrent->setPalette(valuePalette);
    freshValuePalette = valuePalette;

    // A box of its own, filled, and sized once for the widest reading: a new reading then
    // paints only the box, never the group beneath it, and never asks the layout again.
    QLabel *scaledBox = ui->lbCurrentScaled;
    scaledTextColour = scaledBox->palette().color(QPalette::WindowText);
    QPalette scaledPalette = scaledBox->palette();
    scaledPalette.setColor(QPalette::Window, ValueBackground);
    scaledBox->setPalette(scaledPalette);
    scaledBox->setAutoFillBackground(true);
    const ScaledCurrent widest = ScaleCurrent(WidestCurrent, PercentMode);
    scaledBox->setText(widest.milliamperes + QStringLiteral("  ") + widest.percent);
    scaledBox->setFixedSize(scaledBox->sizeHint());
    scaledBox->clear();

    for (QLabel *flag :
         { ui->lbInputError, ui->lbDataIsNotValid, ui->lbBadChecksum, ui->lbADC_ReadError }) {
        ShowFlag(flag, false);
        FixBoldSize(flag);
    }
    // The flags' hatching is in their palettes from the start; only the filling is switched.
    for (QLabel *label : flagLabels()) {
        QPalette palette = label->palette();
        palette.setBrush(QPalette::Window, Hatched(palette.color(QPalette::Window)));
        label->setPalette(palette);
    }
    CacheStaticChrome(this);
}

TModuleStatusPanel::~TModuleStatusPanel()
{
    delete ui;
}

std::array<QLabel *, 4> TModuleStatusPanel::flagLabels() const
{
    return { ui->lbInputError, ui->lbDataIsNotValid, ui->lbBadChecksum, ui->lbADC_ReadError };
}

void TModuleStatusPanel::RefreshModuleStatus()
{
    ReadModuleStatus();
    readSinceSample = true;
    ShowValue(ui->edInputCurrent, ModuleImage.currentValue);
    ShowScaledCurrent();
    ShowFlag(ui->lbInputError, ModuleImage.dataFlags & OutOfRangeBit);
    ShowFlag(ui->lbDataIsNotValid, ModuleImage.dataFlags & NotValidBit);
    ShowFlag(ui->lbBadChecksum, ModuleImage.moduleFlags & ChecksumErrorBit);
    ShowFlag(ui->lbADC_ReadError, ModuleImage.moduleFlags & AdcReadErrorBit);
}

void TModuleStatusPanel::ShowScaledCurrent()
{
    // Any mode but 0..20 mA reads as 4..20 mA, as the operating parameters show it.
    const quint16 mode = ModuleImage.inputMode == 0 ? 0 : PercentMode;
    if (!scaledShown || scaledValue != ModuleImage.currentValue || scaledMode != mode)
        scaledDue = true;
    scaledShown = true;
    scaledValue = ModuleImage.currentValue;
    scaledMode = mode;
    if (!scaledDue)
        return;

    const QDateTime now = platform::Now();
    // A clock set back paints at once rather than waiting for the old time to come again.
    const qint64 since
        = scaledPaintedAt.isValid() ? scaledPaintedAt.msecsTo(now) : ScaledPaintGapMs;
    if (since >= 0 && since < ScaledPaintGapMs) {
        if (!tmScaledCurrent.isActive())
            tmScaledCurrent.start(int(ScaledPaintGapMs - since));
        return;
    }
    PaintScaledCurrent(now);
}

void TModuleStatusPanel::tmScaledCurrentTimer()
{
    PaintScaledCurrent(platform::Now());
}

void TModuleStatusPanel::PaintScaledCurrent(const QDateTime &now)
{
    tmScaledCurrent.stop();
    scaledDue = false;
    scaledPaintedAt = now;
    const ScaledCurrent scaled = ScaleCurrent(scaledValue, scaledMode);
    QLabel *label = ui->lbCurrentScaled;
    label->setText(scaled.percent.isEmpty()
                       ? scaled.milliamperes
                       : scaled.milliamperes + QStringLiteral("  ") + scaled.percent);
    SetPaletteColour(label, QPalette::WindowText,
                     scaled.outsideSpan ? FlagSetColour : scaledTextColour);
    label->repaint();
}

void TModuleStatusPanel::ShowPollSample(const PollSample &sample)
{
    const bool read = readSinceSample;
    readSinceSample = false;
    if (read)
        lastRead = sample.time;
    if (!sample.linkGood)
        ShowStale(true);
    else if (read)
        ShowStale(false);
}

void TModuleStatusPanel::ShowStale(bool old)
{
    if (old == stale && (!old || staleReadShown == lastRead))
        return;
    const bool lookChanges = old != stale;
    stale = old;
    staleReadShown = lastRead;

    const QString tip = old ? StaleToolTip(lastRead) : QString();
    QLineEdit *field = ui->edInputCurrent;
    field->setToolTip(tip);
    ui->lbCurrentScaled->setToolTip(tip);
    for (QLabel *label : flagLabels())
        label->setToolTip(tip);
    if (!lookChanges)
        return;

    QPalette valuePalette = freshValuePalette;
    if (old) {
        valuePalette.setBrush(QPalette::Base, Hatched(ValueBackground));
        valuePalette.setColor(QPalette::Text, StaleValueText);
    }
    field->setPalette(valuePalette);
    field->repaint();
    QLabel *scaledBox = ui->lbCurrentScaled;
    QPalette scaledPalette = scaledBox->palette();
    scaledPalette.setBrush(QPalette::Window,
                           old ? Hatched(ValueBackground) : QBrush(ValueBackground));
    scaledBox->setPalette(scaledPalette);
    scaledBox->repaint();
    for (QLabel *label : flagLabels()) {
        label->setAutoFillBackground(old);
        label->repaint();
    }
}
