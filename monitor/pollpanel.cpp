// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/pollpanel.h"

#include "common/guard.h"
#include "common/intparse.h"
#include "common/keyfilter.h"
#include "link/commerror.h"
#include "link/latereply.h"
#include "link/linklibrary.h"
#include "link/modbusparams.h"
#include "link/registers.h"
#include "monitor/connectionstatus.h"
#include "monitor/shape.h"
#include "platform/clock.h"

#include "ui_pollpanel.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace {
constexpr int LostProbePeriod = 1000;
constexpr int HeartbeatPeriod = 3000;
// While the link is lost each probe, and any access started meanwhile, gives up quickly.
constexpr int LostTimeout = 100;
constexpr int ProbeAttempts = 2;
// The probe reads the module flags alone.
constexpr quint16 ProbeCount = 1;

const QColor Silver(192, 192, 192);
const QColor Yellow(255, 255, 0);
} // namespace

TPollPanel::TPollPanel(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::TPollPanel)
{
    ui->setupUi(this);
    // A change of the check mark, by the user or by the program, runs the handler once.
    ConnectGuarded(ui->chbPoll, &QCheckBox::toggled, this, &TPollPanel::chbPollClick);
    // Only the engineer's own untick forgets a poll that the lost link interrupted; the
    // program's unticks (a failed cycle, typing a period) keep it for the return.
    ConnectGuarded(ui->chbPoll, &QCheckBox::clicked, this, [this] {
        if (!ui->chbPoll->isChecked())
            pollingWasOn = false;
    });
    ConnectGuarded(ui->cbUseHotlink, &QCheckBox::toggled, this, &TPollPanel::cbUseHotlinkClick);
    ConnectGuarded(ui->btPoll, &QPushButton::clicked, this, &TPollPanel::btPollClick);
    ConnectGuarded(&tmPoll, &Timer::timeout, this, &TPollPanel::tmPollTimer);
    ConnectGuarded(&tmLink, &Timer::timeout, this, &TPollPanel::tmLinkTimer);
    ui->edPoll->installEventFilter(this);
}

TPollPanel::~TPollPanel()
{
    delete ui;
}

void TPollPanel::wire(TConnectionStatus *connectionStatus, PollTargets pollTargets)
{
    indicator = connectionStatus;
    targets = std::move(pollTargets);
}

QCheckBox *TPollPanel::cbUseHotlink() const
{
    return ui->cbUseHotlink;
}

QCheckBox *TPollPanel::chbPoll() const
{
    return ui->chbPoll;
}

void TPollPanel::chbPollClick()
{
    tmPoll.setEnabled(ui->chbPoll->isChecked());
    cbUseHotlinkClick();
}

void TPollPanel::cbUseHotlinkClick()
{
    // A period of 0 never polls, so it must not stand in for the supervision either.
    const bool polling = ui->chbPoll->isChecked() && tmPoll.interval() > 0;
    tmLink.setEnabled(ui->cbUseHotlink->isChecked() && !polling);
}

void TPollPanel::SetPolling(bool resume)
{
    const bool on = resume && pollingWasOn;
    // The interrupted polling is resumed once; a later return must not tick it on again.
    if (resume)
        pollingWasOn = false;
    tmPoll.setEnabled(on);
    ui->chbPoll->setChecked(on);
}

void TPollPanel::btPollClick()
{
    try {
        targets.RefreshModuleStatus();
        targets.RefreshHartModemStatus();
        Sampled(true);
    } catch (const ECommError &) {
        // Silent: the indicator already shows the failure.
        pollingWasOn = ui->chbPoll->isChecked();
        SetPolling(false);
        Sampled(false);
        if (ui->cbUseHotlink->isChecked()) {
            indicator->linkUp = false;
            tmLinkTimer();
            // That was the first step; the supervision's next one comes a full period after
            // it, not at once for a period that ran out while this handler blocked.
            cbUseHotlinkClick();
        }
    }
}

void TPollPanel::tmPollTimer()
{
    btPollClick();
}

bool TPollPanel::LinkProbe()
{
    quint16 discarded = 0;
    for (int attempt = 0; attempt < ProbeAttempts; ++attempt) {
        const qint32 code
            = LinkLibrary().invoke_modb(ModbusParams.Station, FunctionReadHoldingRegisters,
                                        RegModuleFlags, ProbeCount, &discarded);
        // A failed probe's reply may still come, late, in place of a later read's.
        NoteLinkTry(code, FunctionReadHoldingRegisters, ProbeCount);
        if (code == 0)
            return true;
    }
    return false;
}

void TPollPanel::Sampled(bool linkGood)
{
    if (!targets.PollSampled)
        return;
    targets.PollSampled(PollSampleOfModuleImage(platform::Now(), linkGood));
}

void TPollPanel::tmLinkTimer()
{
    TShape *lamp = indicator->Shape1();
    lamp->setBrushColor(lamp->brushColor() == Silver ? Yellow : Silver);
    lamp->repaint();

    if (!LinkProbe()) {
        indicator->ShowLinkState(LinkNoAnswer);
        LinkLibrary().SetTout(LostTimeout);
        tmLink.setInterval(LostProbePeriod);
        indicator->linkUp = false;
        linkLost = true;
        Sampled(false);
        return;
    }
    // A good access by the engineer may have turned the lamp green meanwhile; the return still
    // has to restore the time-out, the period, the parameters and the polling.
    if (indicator->linkUp && !linkLost)
        return;

    // The link is coming back: it counts as up only once the parameters have been read.
    try {
        targets.RefreshOperatingParams();
    } catch (const ECommError &) {
        indicator->linkUp = false;
        Sampled(false);
        return;
    }
    indicator->linkUp = true;
    linkLost = false;
    LinkLibrary().SetTout(ModbusParams.Timeout);
    tmLink.setInterval(HeartbeatPeriod);
    SetPolling(true);
}

bool TPollPanel::edPollKeyPress(const QKeyEvent &key)
{
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        edPollExit();
    else
        SetPolling(false);
    return IsDigitOrControlKey(key);
}

void TPollPanel::edPollExit()
{
    tmPoll.setInterval(StrToInt(ui->edPoll->text()));
    cbUseHotlinkClick();
}

bool TPollPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edPoll) {
        if (event->type() == QEvent::KeyPress) {
            const auto &key = static_cast<const QKeyEvent &>(*event);
            // Only keys that change the field count, and Enter, which ends the editing.
            if (!IsEditingKey(key) && key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
                return false;
            bool accepted = true;
            RunGuarded([&] { accepted = edPollKeyPress(key); });
            return !accepted;
        }
        if (event->type() == QEvent::FocusOut) {
            // Leaving the window (a message box, another application) is not leaving the field.
            const Qt::FocusReason reason = static_cast<const QFocusEvent &>(*event).reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                RunGuarded([&] { edPollExit(); });
        }
    }
    return QFrame::eventFilter(watched, event);
}
