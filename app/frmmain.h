// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "trend/trendring.h"

#include <QMainWindow>

class QLabel;
class Recorder;
class THistoryWindow;
class TPollPanel;
class TRecorderControl;
class TTrendWindow;

namespace Ui {
class TfrmMain;
}

// The main window: the frame that holds the panels, the menus, the status bar's port line and
// the stay-on-top switch.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // When the start-up read of the operating parameters goes out: from the show handler, or
    // already once the port is open, so that it is on the line while the window is built and
    // painted (the show handler then takes its answer).
    enum class StartupRead { WhenShown, AsPortOpens };

    explicit TfrmMain(QWidget *parent = nullptr);
    explicit TfrmMain(StartupRead startupRead, QWidget *parent = nullptr);
    ~TfrmMain() override;

    void SuspendTimers();
    void ResumeTimers();
    void ShowPortState(bool open);

    TPollPanel *pollPanel() const;
    // Whether the start-up reads that follow the first paint have run.
    bool startedUp() const { return formShown; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void chbxFormTopClick();
    void miModParsClick();
    void miHART_ParamsClick();
    void miComParsClick();
    void miResetClick();
    void miCalibClick();
    void miAccuracyCheckClick();
    void miHistoryClick();
    void miAboutClick();
    void miBusScanClick();
    void miTrafficMonitorClick();
    void miRegistersClick();
    void miConfigSaveClick();
    void miConfigCompareClick();
    void miConfigApplyClick();
    void miTrendClick();
    // Follows each register access: a device gone (an adapter pulled) is said on the port
    // line until an access succeeds again.
    void ShowDeviceState(qint32 code);
    void ShowPortLine();

    Ui::TfrmMain *ui;
    QLabel *portLine;
    bool portOpen = false;
    bool deviceGone = false;
    // Fed by every poll from the start, so that opening the trend shows the loop's past too.
    TrendRing trendPoints;
    // Made at its first opening: its chart would slow the start.
    TTrendWindow *trend = nullptr;
    TRecorderControl *recorder;
    // The module history: every check, calibration and parameter write, kept from here.
    Recorder *history;
    QLabel *historyLine;
    THistoryWindow *historyWindow = nullptr;
    StartupRead startupRead;
    bool startupQueued = false;
    bool formShown = false;
};

extern TfrmMain *frmMain;
