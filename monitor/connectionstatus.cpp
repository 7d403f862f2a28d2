// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/connectionstatus.h"

#include "link/commerror.h"

#include "ui_connectionstatus.h"

TConnectionStatus::TConnectionStatus(QWidget *parent)
    : QGroupBox(parent)
    , ui(new Ui::TConnectionStatus)
{
    ui->setupUi(this);
}

TConnectionStatus::~TConnectionStatus()
{
    delete ui;
}

TShape *TConnectionStatus::Shape1() const
{
    return ui->Shape1;
}

void TConnectionStatus::ShowLinkState(qint32 code)
{
    // linkUp follows every report, even one that repaints nothing below.
    linkUp = code == 0;
    if (!reported) {
        // The first report always paints, whatever the window showed before.
        reported = true;
        // The seed always differs from the code, so the first report paints: 0 seeds 1, and any
        // nonzero code seeds 0.
        lastLinkCode = code == 0 ? 1 : 0;
    }
    // A repeated code leaves the lamp and text untouched, so a steady poll causes no repaint.
    if (code == lastLinkCode)
        return;
    lastLinkCode = code;

    if (code == 0) {
        ui->shpConnectionStatus->setBrushColor(QColor(0, 255, 0));
        ui->lbConnectionStatus->setText(QStringLiteral("Связь присутствует"));
    } else {
        ui->shpConnectionStatus->setBrushColor(QColor(255, 0, 0));
        // Only LinkNoAnswer reads as an absent link; every other nonzero code shows as a link
        // error.
        ui->lbConnectionStatus->setText(code == LinkNoAnswer ? QStringLiteral("Связь отсутствует!")
                                                             : QStringLiteral("Ошибка связи!"));
    }
    ui->shpConnectionStatus->repaint();
    ui->lbConnectionStatus->repaint();
}
