// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/accuracycheckdata.h"
#include "records/recordevent.h"
#include "service/accuracycheck.h"
#include "service/calibdata.h"
#include "service/calibmodes.h"
#include "service/calibreport.h"

#include <QDateTime>
#include <QDialog>
#include <QSet>

#include <optional>

class QCloseEvent;
class QKeyEvent;

namespace Ui {
class TfrmCalibrate;
}

// The calibration wizard: five working steps between a welcome page (0) and a final page (6).
// Leaving a step forward does its module work first (the readings, the coefficients); going
// back shows the earlier step and changes nothing. While a calibration is under way the wizard
// asks before it closes. "Начать" first reads what the report and the way back need (the
// module's identity, its operating parameters); a finished calibration can be saved as a
// report, and the operating parameters of before can be written back on request. An accuracy
// check may be run before "Начать" and after the calibration; the report and the module
// history carry both, and the finished calibration is recorded in the history when the wizard
// closes, with the signers and the check after it.
class TfrmCalibrate : public QDialog
{
    Q_OBJECT
public:
    // `keepSigners` keeps the engineer's name and reference instrument between calibrations in
    // the tool's settings file; without it nothing is kept.
    explicit TfrmCalibrate(QWidget *parent = nullptr, bool keepSigners = false);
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
    // Once calibrated: a PDF certificate where the engineer chooses, and the calibration's line
    // in the journal beside it (once per journal). Needs nothing from the module.
    void btSaveReportClick();
    // Writes back the operating parameters read at "Начать", with the restart they need.
    void btRestoreModesClick();
    void btCheckAsFoundClick();
    void btCheckAsLeftClick();
    // Runs the check; a finished one replaces the earlier result of its role.
    void RunCheck(CheckRole role, std::optional<CheckResult> &target);
    void ShowChecks();
    CalibrationReport Report() const;
    // Never fails the calibration: a history that cannot keep the event says so afterwards.
    void RecordCalibration();
    bool FormCloseQuery();
    // After a confirmed abort: says that the module measures without calibration and offers
    // the operating parameters of before.
    void AbortedNotice();
    void ShowStep(Direction direction);
    // False when the engineer declined a reading: the step stays as it was.
    bool EnterStep();
    void DisplayStep();
    void RememberModule();
    void BeginCalibration();
    bool TakeReading(quint16 &target, std::optional<quint16> expected);
    void FinishCalibration();

    Ui::TfrmCalibrate *ui;
    const bool keepSigners;
    // Read at "Начать" before anything is written.
    std::optional<CalibratedModule> calibratedModule;
    std::optional<OperatingModes> modesBefore;
    std::optional<ModuleIdentity> identity;
    std::optional<CheckResult> asFound;
    std::optional<CheckResult> asLeft;
    bool calibrationRecorded = false;
    // Set before the first write of "Начать": from then on the module may be uncalibrated.
    bool moduleChanged = false;
    QDateTime finished;
    QSet<QString> journalsWritten;
};

extern TfrmCalibrate *frmCalibrate;
