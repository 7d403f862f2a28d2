// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/busscan.h"

#include <QDialog>

#include <optional>
#include <vector>

namespace Ui {
class TBusScan;
}

// "Поиск модулей": scans the port in force for modules, at its speed and parity or at every
// speed and parity of the port dialog, and lets the engineer choose one. The dialog changes
// no settings itself: "Использовать" closes it with the chosen module, which the caller puts
// in force the way the port dialog's OK does.
class TBusScan : public QDialog
{
    Q_OBJECT
public:
    explicit TBusScan(QWidget *parent = nullptr);
    ~TBusScan() override;

    // The module chosen with "Использовать"; nothing after "Отмена" or the close box.
    std::optional<FoundModule> chosenModule() const { return chosen; }
    // False when the last scan could not open the port in force again.
    bool portInForceOpen() const { return portOpen; }

    // While a scan runs, closing the dialog first stops the scan.
    void reject() override;

private:
    void btStartClick();
    void btCancelClick();
    void btUseClick();
    void updateUseButton();
    void showModules();
    // Between stations: shows how far the scan is and lets the buttons through.
    bool scanProgress(const ScanProgress &progress);

    Ui::TBusScan *ui;
    std::vector<FoundModule> modules;
    std::optional<FoundModule> chosen;
    bool scanning = false;
    bool cancelRequested = false;
    bool closeRequested = false;
    bool portOpen = true;
};

extern TBusScan *BusScan;
