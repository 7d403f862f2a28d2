#pragma once

#include <QMainWindow>

class QLabel;
class TPollPanel;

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

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void chbxFormTopClick();
    void miComParsClick();
    void miResetClick();

    Ui::TfrmMain *ui;
    QLabel *portLine;
    bool shown = false;
};

extern TfrmMain *frmMain;
