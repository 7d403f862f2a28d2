// SPDX-License-Identifier: GPL-3.0-or-later
#include "hart/hartpanel.h"

#include "common/chromecache.h"
#include "common/palettecolour.h"
#include "common/stalelook.h"
#include "hart/hartcommand.h"

#include "link/hartio.h"
#include "link/moduleimage.h"
#include "platform/clock.h"

#include "ui_hartpanel.h"

#include <QRegion>
#include <QStringView>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

const QColor ModemStateColour(0, 0, 128);
const QColor SlavePresentColour(192, 220, 192);
const QColor SlaveAbsentColour(192, 192, 192);

// The widest text a slave box shows, and what a line edit keeps free beside its text: two
// pixels of margin on each side and room for the cursor.
constexpr QStringView WidestSlaveText = u"15";
constexpr int LineEditTextPadding = 6;

// As narrow as the box's own style and font allow while the widest slave address still fits.
void FitSlaveBox(QLineEdit *box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QFontMetrics metrics(box->font());
    const QSize text(metrics.horizontalAdvance(WidestSlaveText.toString()) + LineEditTextPadding,
                     metrics.height());
    box->setFixedWidth(
        box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, box).width());
}

} // namespace

THartPanel::THartPanel(QWidget *parent)
    : QGroupBox(parent)
    , ui(new Ui::THartPanel)
{
    ui->setupUi(this);
    CacheStaticChrome(this);
    SetPaletteColour(ui->lbStatusHART_Modem, QPalette::WindowText, ModemStateColour);

    slaveBoxes
        = { ui->edSSE_1,  ui->edSSE_2,  ui->edSSE_3,  ui->edSSE_4,  ui->edSSE_5,  ui->edSSE_6,
            ui->edSSE_7,  ui->edSSE_8,  ui->edSSE_9,  ui->edSSE_10, ui->edSSE_11, ui->edSSE_12,
            ui->edSSE_13, ui->edSSE_14, ui->edSSE_15, ui->edSSE_16 };
    for (QLineEdit *box : slaveBoxes) {
        FitSlaveBox(box);
        SetPaletteColour(box, QPalette::Base, SlaveAbsentColour);
        // Status lamps, not entry fields: Tab passes them by.
        box->setFocusPolicy(Qt::NoFocus);
    }
}

THartPanel::~THartPanel()
{
    delete ui;
}

THartCommand *THartPanel::hartCommand() const
{
    return ui->HartCommand;
}

void THartPanel::RefreshHartModemStatus()
{
    ReadHartModemStatus();
    ui->HartCommand->ModemStateRead(ModuleImage.modemState);
    lastRead = platform::Now();
    ShowStale(false);
    const QStringView state = ModemStateTexts[ModuleImage.modemState & ModemStateMask];
    if (ui->lbStatusHART_Modem->text() != state) {
        ui->lbStatusHART_Modem->setText(state.toString());
        ui->lbStatusHART_Modem->repaint();
    }
    ShowSlaveStatus(ModuleImage.slaveStatus);
}

void THartPanel::ShowSlaveStatus(quint16 mask)
{
    slaveMask = mask;
    QRegion changed;
    for (std::size_t address = 0; address < slaveBoxes.size(); ++address) {
        QLineEdit *box = slaveBoxes[address];
        if (SetPaletteColour(box, QPalette::Base, slaveColour(address)))
            changed += QRect(box->mapTo(this, QPoint()), box->size());
    }
    // The boxes that changed in one paint: box by box, the group beneath would be drawn once
    // for each of them. A box that kept its colour is already current.
    if (!changed.isEmpty())
        repaint(changed);
}

QColor THartPanel::slaveColour(std::size_t address) const
{
    return slaveMask & (1u << address) ? SlavePresentColour : SlaveAbsentColour;
}

void THartPanel::ShowLinkLost()
{
    ShowStale(true);
}

void THartPanel::ShowStale(bool old)
{
    if (old == stale)
        return;
    stale = old;
    const QString tip = old ? StaleToolTip(lastRead) : QString();
    QLabel *state = ui->lbStatusHART_Modem;
    state->setToolTip(tip);
    if (old) {
        QPalette palette = state->palette();
        palette.setBrush(QPalette::Window, Hatched(palette.color(QPalette::Window)));
        state->setPalette(palette);
    }
    state->setAutoFillBackground(old);
    state->repaint();
    QRegion boxes;
    for (std::size_t address = 0; address < slaveBoxes.size(); ++address) {
        QLineEdit *box = slaveBoxes[address];
        boxes += QRect(box->mapTo(this, QPoint()), box->size());
        box->setToolTip(tip);
        QPalette palette = box->palette();
        const QColor colour = slaveColour(address);
        palette.setBrush(QPalette::Base, old ? Hatched(colour) : QBrush(colour));
        box->setPalette(palette);
    }
    repaint(boxes);
}
