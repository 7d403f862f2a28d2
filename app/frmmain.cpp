// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"

#include "app/configcommands.h"
#include "app/dialogs.h"
#include "app/menukeys.h"
#include "app/parcom.h"
#include "app/portchange.h"
#include "app/portstate.h"
#include "app/servicepassword.h"
#include "app/settings.h"
#include "common/guard.h"
#include "diagnostics/busscan/busscan.h"
#include "diagnostics/registers/registerwindow.h"
#include "diagnostics/traffic/trafficmonitor.h"
#include "hart/hartcommand.h"
#include "hart/hartpanel.h"
#include "hart/hartparams.h"
#include "link/commerror.h"
#include "link/linklibrary.h"
#include "link/linkstate.h"
#include "link/modbusparams.h"
#include "link/moduleio.h"
#include "link/registeraccess.h"
#include "link/serviceparams.h"
#include "monitor/connectionstatus.h"
#include "monitor/modulestatus.h"
#include "monitor/operatingparams.h"
#include "monitor/pollpanel.h"
#include "records/historywindow.h"
#include "records/recorder.h"
#include "records/recordsink.h"
#include "service/aboutbox.h"
#include "service/accuracycheck.h"
#include "service/calibrationpassword.h"
#include "service/frmcalibrate.h"
#include "service/modpars.h"
#include "trend/recordercontrol.h"
#include "trend/trendsample.h"
#include "trend/trendwindow.h"

#include "ui_frmmain.h"

#include <QInputDialog>
#include <QLabel>
#include <QScreen>
#include <QWindow>

// Set by the constructor and cleared by the destructor only while it still points at that window.
TfrmMain *frmMain = nullptr;

// A window made this way reads the operating parameters at start-up only from the show handler.
TfrmMain::TfrmMain(QWidget *parent)
    : TfrmMain(StartupRead::WhenShown, parent)
{ }

// The flags give no maximise button; together with the fixed size set at the end, the window
// cannot be resized.
TfrmMain::TfrmMain(StartupRead startupRead, QWidget *parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , ui(new Ui::TfrmMain)
    , portLine(new QLabel(this))
    , recorder(new TRecorderControl(this))
    , history(new Recorder(ReadToolRecordsConfig(), DefaultQueueFile(), this))
    , historyLine(new QLabel(this))
    , startupRead(startupRead)
{
    frmMain = this;
    ui->setupUi(this);
    portLine->setObjectName(QStringLiteral("StatusPanel"));
    // The port name comes from the settings file.
    portLine->setTextFormat(Qt::PlainText);
    // Stretch 1 lets the port line take the free width; the permanent widgets added later sit at
    // the right.
    ui->StatusBar1->addWidget(portLine, 1);
    ui->StatusBar1->setSizeGripEnabled(false);

    // Each link state code goes both to the connection indicator and to the port line's device
    // check.
    SetLinkStateSink([this](qint32 code) {
        ui->gbConnectionStatus->ShowLinkState(code);
        ShowDeviceState(code);
    });
    // The last callback runs once per poll sample: the module status shows it, a bad link marks
    // the HART block as lost, and the sample goes to the trend and to the recorder.
    ui->Panel1->wire(ui->gbConnectionStatus,
                     { [this] { ui->ModuleStatus->RefreshModuleStatus(); },
                       [this] { ui->gbHartInfo->RefreshHartModemStatus(); },
                       [this] { ui->gbDataInfo_ch1->RefreshOperatingParams(); },
                       [this](const PollSample &sample) {
                           ui->ModuleStatus->ShowPollSample(sample);
                           if (!sample.linkGood)
                               ui->gbHartInfo->ShowLinkLost();
                           // Until the trend window exists, samples go straight into the ring; the
                           // window is made on that same ring, so it shows what came before it.
                           if (trend)
                               trend->AddSample(sample);
                           else
                               AddTrendSample(trendPoints, sample);
                           recorder->AddSample(sample);
                       } });
    ui->miMeasure->addAction(recorder->action());
    new MenuKeys(ui->MainMenu1);
    ui->StatusBar1->addPermanentWidget(recorder->statusLabel());
    historyLine->setObjectName(QStringLiteral("HistoryStatus"));
    historyLine->setTextFormat(Qt::PlainText);
    historyLine->setText(history->statusText());
    ui->StatusBar1->addPermanentWidget(historyLine);
    connect(history, &Recorder::statusChanged, historyLine, &QLabel::setText);
    history->setPasswordAsk([this](const QString &place) -> std::optional<QString> {
        bool ok = false;
        const QString password = QInputDialog::getText(
            this, QStringLiteral("История модулей"),
            QStringLiteral("Пароль базы данных %1:").arg(place), QLineEdit::Password, {}, &ok);
        // A cancelled question gives no password, as opposed to an empty one.
        return ok ? std::optional(password) : std::nullopt;
    });
    SetRecordSink([this](const RecordEvent &event) {
        // The module operation that made the event has finished and goes on: a history that
        // can keep it nowhere is told after it, not in its middle.
        try {
            history->record(event);
        } catch (const Exception &error) {
            // The text is built here, while `error` still exists; the queued call captures it by
            // value.
            const QString text
                = QStringLiteral("Запись не сохранена в истории модулей: ") + error.message();
            QMetaObject::invokeMethod(
                this, [text] { ShowTopLevelError(text); }, Qt::QueuedConnection);
        }
    });

    ConnectGuarded(ui->chbxFormTop, &QCheckBox::toggled, this, &TfrmMain::chbxFormTopClick);
    ConnectGuarded(ui->miModPars, &QAction::triggered, this, &TfrmMain::miModParsClick);
    ConnectGuarded(ui->miHART_Params, &QAction::triggered, this, &TfrmMain::miHART_ParamsClick);
    ConnectGuarded(ui->miComPars, &QAction::triggered, this, &TfrmMain::miComParsClick);
    ConnectGuarded(ui->miReset, &QAction::triggered, this, &TfrmMain::miResetClick);
    ConnectGuarded(ui->miCalib, &QAction::triggered, this, &TfrmMain::miCalibClick);
    ConnectGuarded(ui->miAccuracyCheck, &QAction::triggered, this, &TfrmMain::miAccuracyCheckClick);
    ConnectGuarded(ui->miHistory, &QAction::triggered, this, &TfrmMain::miHistoryClick);
    ConnectGuarded(ui->miAbout, &QAction::triggered, this, &TfrmMain::miAboutClick);
    ConnectGuarded(ui->miBusScan, &QAction::triggered, this, &TfrmMain::miBusScanClick);
    ConnectGuarded(ui->miTrafficMonitor, &QAction::triggered, this,
                   &TfrmMain::miTrafficMonitorClick);
    ConnectGuarded(ui->miRegisters, &QAction::triggered, this, &TfrmMain::miRegistersClick);
    ConnectGuarded(ui->miConfigSave, &QAction::triggered, this, &TfrmMain::miConfigSaveClick);
    ConnectGuarded(ui->miConfigCompare, &QAction::triggered, this, &TfrmMain::miConfigCompareClick);
    ConnectGuarded(ui->miConfigApply, &QAction::triggered, this, &TfrmMain::miConfigApplyClick);
    ConnectGuarded(ui->miTrend, &QAction::triggered, this, &TfrmMain::miTrendClick);

    // Runs after all the connections above exist, so that opening the port can already reach the
    // link state sink.
    FormCreate();

    // The fixed size comes from the finished layout; the window is then centred on the screen's
    // available area.
    setFixedSize(sizeHint());
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmMain::~TfrmMain()
{
    // Both sinks are cleared first, so that no callback reaches this window while its parts are
    // being deleted.
    SetRecordSink({});
    SetLinkStateSink({});
    // Before the ring it draws goes.
    delete trend;
    delete ui;
    // Another window may have taken the global pointer since; it is left as it is.
    if (frmMain == this)
        frmMain = nullptr;
}

TPollPanel *TfrmMain::pollPanel() const
{
    return ui->Panel1;
}

void TfrmMain::FormCreate()
{
    // The application name is taken from the window title given by the form.
    QCoreApplication::setApplicationName(windowTitle());
    LoadModbusParams();
    const bool opened = OpenPort(ModbusParams.PortName, ModbusParams.Baud, ModbusParams.Parity);
    // With AsPortOpens the read goes out only when the port actually opened.
    if (opened && startupRead == StartupRead::AsPortOpens)
        SendOperatingParamsReadAhead();
    // A port that did not open switches automatic link setup off.
    if (ui->Panel1->cbUseHotlink()->isChecked())
        ui->Panel1->cbUseHotlink()->setChecked(opened);
    ShowPortState(opened);
    // The HART grids are set up after the port is opened.
    ui->gbHartInfo->hartCommand()->InitHartGrids();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Installed again on every show until it has worked: a change of window flags may give the
    // window a new native handle.
    if (!startupQueued)
        windowHandle()->installEventFilter(this);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The start-up reads block for seconds against a silent module: the window is painted
    // first (right after its first exposure), and the reads follow from the event queue.
    if (watched == windowHandle() && event->type() == QEvent::Expose
        && windowHandle()->isExposed()) {
        // The filter is removed and `startupQueued` set at once, so that later exposures and later
        // shows do not queue the reads again.
        windowHandle()->removeEventFilter(this);
        startupQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { RunGuarded([this] { FormShow(); }); }, Qt::QueuedConnection);
    }
    // The event is not consumed: the exposure goes on to be painted.
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::FormShow()
{
    // A failure here is not shown: the connection indicator already tells it.
    try {
        // These run in order: the link setup, then the read of the operating parameters.
        ui->Panel1->cbUseHotlinkClick();
        ui->gbDataInfo_ch1->btReadClick();
    } catch (const std::exception &) { }
    // The link timer handler is called once by hand when automatic setup is on, without waiting
    // for its first tick.
    if (ui->Panel1->cbUseHotlink()->isChecked())
        ui->Panel1->tmLinkTimer();
    // Set even when the reads above failed, because the failure was swallowed.
    formShown = true;
}

// Both timers are only disabled; there is no count, so one ResumeTimers undoes any number of
// calls.
void TfrmMain::SuspendTimers()
{
    ui->Panel1->tmPoll.setEnabled(false);
    ui->Panel1->tmLink.setEnabled(false);
}

void TfrmMain::ResumeTimers()
{
    // chbPollClick decides what restarts, from the poll switch's state.
    ui->Panel1->chbPollClick();
}

void TfrmMain::ShowPortState(bool open)
{
    portOpen = open;
    // A new open or close starts the device check afresh.
    deviceGone = false;
    ShowPortLine();
}

void TfrmMain::ShowDeviceState(qint32 code)
{
    // Only our link library gives code 20 this meaning.
    const bool gone = code == LinkDeviceFailure && LinkLibraryDescribesFailures();
    // Code 0 clears a gone device: with `deviceGone` true, `gone` is false and differs, and the
    // second test lets 0 through. Any other failing code returns and keeps the state. A repeated
    // state returns without repainting.
    if (gone == deviceGone || (code != 0 && !gone))
        return;
    deviceGone = gone;
    ShowPortLine();
    // Painted at once: the call may come in the middle of a blocking access, before the event loop
    // paints again.
    portLine->repaint();
}

void TfrmMain::ShowPortLine()
{
    // A closed port is shown as closed even when the device was also marked gone.
    portLine->setText(PortStateText(!portOpen        ? PortState::Closed
                                        : deviceGone ? PortState::DeviceGone
                                                     : PortState::Open));
}

void TfrmMain::chbxFormTopClick()
{
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, ui->chbxFormTop->isChecked());
    // Changing a window flag hides the window; bring it back where it was.
    if (visible)
        show();
}

void TfrmMain::miModParsClick()
{
    ShowModalDialog(ModPars, this);
}

void TfrmMain::miHART_ParamsClick()
{
    ShowModalDialog(frmHART_Params, this);
}

void TfrmMain::miComParsClick()
{
    // The port dialog gets ShowPortState as its constructor argument, so that a tried setting
    // updates the port line.
    ShowModalDialog(
        ParCOM, this, [] { return true; }, [](const TParCOM &) {},
        [this](bool open) { ShowPortState(open); });
}

void TfrmMain::miResetClick()
{
    RestartModule();
}

void TfrmMain::miCalibClick()
{
    bool moduleChanged = false;
    // The wizard keeps the engineer's name and reference instrument in the settings file.
    ShowModalDialog(
        frmCalibrate, this, [this] { return CheckCalibrationPassword(this); },
        [&moduleChanged](const TfrmCalibrate &wizard) {
            // The wizard counts as having changed the module when it is still in progress or went
            // past step 0 when closed.
            moduleChanged = wizard.InProgress || wizard.Step > 0;
        },
        true);
    // A calibration sets the operating parameters of its own; the panel shows what is in force.
    if (moduleChanged)
        ui->gbDataInfo_ch1->RefreshOperatingParams();
}

void TfrmMain::miAccuracyCheckClick()
{
    ShowModalDialog(AccuracyCheck, this);
}

void TfrmMain::miHistoryClick()
{
    // Made once and kept: later openings reuse the same window and only reload it.
    if (!historyWindow)
        historyWindow = new THistoryWindow(*history, this);
    // The module on the link is the one the engineer most likely asks about.
    std::optional<ModuleIdentity> current;
    // When the link is down or the identity read fails, `current` stays empty and the window is
    // reloaded without a current module.
    if (ui->gbConnectionStatus->linkUp) {
        try {
            ReadModuleIdentity();
            current = IdentityFromImage();
        } catch (const ECommError &) {
            // The indicator tells it; the window opens all the same.
        }
    }
    historyWindow->reload(current);
    historyWindow->show();
    historyWindow->raise();
    historyWindow->activateWindow();
}

void TfrmMain::miAboutClick()
{
    ShowModalDialog(AboutBox, this);
}

void TfrmMain::miBusScanClick()
{
    // The chosen module is put in force while the timers are still held, as the port dialog's
    // OK does it.
    ShowModalDialog(
        BusScan, this, [] { return true; },
        [this](const TBusScan &dialog) {
            // A port that is no longer open after the scan is shown as closed before any module is
            // tried.
            if (!dialog.portInForceOpen())
                ShowPortState(false);
            // The chosen module's speed, parity and station are tried on the port name in force; a
            // failed try re-opens the old setting inside ChangePortSettings.
            if (const std::optional<FoundModule> chosen = dialog.chosenModule())
                ChangePortSettings(ModbusParams.PortName, chosen->setting.baud,
                                   chosen->setting.parity, chosen->station,
                                   [this](bool open) { ShowPortState(open); });
        });
}

void TfrmMain::miTrafficMonitorClick()
{
    ShowTrafficMonitor(this);
}

void TfrmMain::miRegistersClick()
{
    ShowModalDialogPrepared(
        Registers, this, [] { return true; }, [](const TRegisters &) {},
        [](TRegisters &dialog) { dialog.setPasswordGate(AskServicePassword); });
}

void TfrmMain::miConfigSaveClick()
{
    SaveModuleConfigCommand(*this);
}

void TfrmMain::miConfigCompareClick()
{
    CompareModuleConfigCommand(*this);
}

void TfrmMain::miConfigApplyClick()
{
    ApplyModuleConfigCommand(*this);
}

void TfrmMain::miTrendClick()
{
    // Made once, on the ring that has been filled since start-up; from then on the poll callback
    // feeds the window instead.
    if (!trend)
        trend = new TTrendWindow(this, &trendPoints);
    trend->show();
    trend->raise();
    trend->activateWindow();
}
