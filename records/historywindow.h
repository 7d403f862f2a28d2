// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/recordevent.h"
#include "records/recordsdatabase.h"

#include <QWidget>

#include <optional>

class EventsModel;
class Recorder;

namespace Ui {
class THistoryWindow;
}

// The module history: the modules seen with their last calibration, its due date (overdue in
// red) and their last check; the selected module's events in time order; a protocol printed
// again from any record; the selected events (or all of the module) exported as CSV.
class THistoryWindow : public QWidget
{
    Q_OBJECT
public:
    THistoryWindow(Recorder &recorder, QWidget *parent = nullptr);
    ~THistoryWindow() override;

    // Reads the history again, selecting the given module when it is in it.
    void reload(const std::optional<ModuleIdentity> &select = std::nullopt);

private:
    void sgModulesSelect();
    void btCertificateClick();
    void btExportCsvClick();
    void btRefreshClick();
    QList<RecordEvent> selectedEvents() const;

    Ui::THistoryWindow *ui;
    Recorder &recorder;
    EventsModel *model;
    QList<ModuleSummary> modules;
};
