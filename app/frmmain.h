#pragma once

#include <QMainWindow>

class QLabel;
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
    explicit TfrmMain(QWidget *parent = nullptr);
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
    void miAboutClick();
    void miBusScanClick();
    void miTrafficMonitorClick();
    void miRegistersClick();
    void miConfigSaveClick();
    void miConfigCompareClick();
    void miConfigApplyClick();
    void miTrendClick();

    Ui::TfrmMain *ui;
    QLabel *portLine;
    // Fed by every poll from the start, so that opening the trend shows the loop's past too.
    TTrendWindow *trend;
    TRecorderControl *recorder;
    bool startupQueued = false;
    bool formShown = false;
};

extern TfrmMain *frmMain;
