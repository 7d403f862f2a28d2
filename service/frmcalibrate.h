#pragma once

#include "service/calibdata.h"

#include <QDialog>

#include <optional>

class QCloseEvent;
class QKeyEvent;

namespace Ui {
class TfrmCalibrate;
}

// The calibration wizard: five working steps between a welcome page (0) and a final page (6).
// Leaving a step forward does its module work first (the readings, the coefficients); going
// back shows the earlier step and changes nothing. While a calibration is under way the wizard
// asks before it closes. A finished calibration can be saved as a report.
class TfrmCalibrate : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCalibrate(QWidget *parent = nullptr);
    ~TfrmCalibrate() override;

    qint8 Step = 0;
    bool InProgress = false;
    TCalibData Coefs;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Direction { Forward, Backward };

    void btStart_PrevClick();
    void btClose_NextClick();
    void btAbortClick();
    // Once calibrated: a PDF certificate where the engineer chooses, and a line in the journal
    // beside it. Reads the module's identity first; the calibration itself is not touched.
    void btSaveReportClick();
    bool FormCloseQuery();
    void ShowStep(Direction direction);
    void EnterStep();
    void DisplayStep();
    void BeginCalibration();
    void TakeReading(quint16 &target, std::optional<quint16> expected);
    void FinishCalibration();

    Ui::TfrmCalibrate *ui;
};

extern TfrmCalibrate *frmCalibrate;
