// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/accuracycheckdata.h"
#include "records/recordevent.h"

#include <QDialog>

#include <optional>

namespace Ui {
class TAccuracyCheck;
}

// Which check the dialog runs: on its own from the menu, or for the calibration wizard before
// ("as found") or after ("as left") a calibration. The role names the window and the record.
enum class CheckRole { Standalone, AsFound, AsLeft };

// The accuracy check of the module's input: the engineer feeds the planned currents one after
// the other, the tool reads the module at each and compares with the reference source within
// a tolerance. It writes nothing to the module. A finished check is recorded in the module
// history and can be saved as a PDF protocol.
class TAccuracyCheck : public QDialog
{
    Q_OBJECT
public:
    explicit TAccuracyCheck(QWidget *parent = nullptr, CheckRole role = CheckRole::Standalone);
    ~TAccuracyCheck() override;

    // The finished check, for the calibration wizard's record and report.
    const std::optional<CheckResult> &result() const { return finished; }
    // The event the finished check was recorded as.
    const std::optional<RecordEvent> &recorded() const { return event; }

private:
    void btStartClick();
    void btMeasureClick();
    void btSaveReportClick();
    void btCloseClick();

    CheckSetup setupFromFields();
    void loadRemembered();
    void saveRemembered();
    void showPoint();
    void addRow(const CheckPoint &point);
    void finish();

    Ui::TAccuracyCheck *ui;
    CheckRole role;
    QList<double> planned;
    CheckResult running;
    bool started = false;
    std::optional<CheckResult> finished;
    std::optional<RecordEvent> event;
};

extern TAccuracyCheck *AccuracyCheck;
