// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>

namespace Ui {
class TOperatingParams;
}

// The module's operating parameters: input mode, output mode and integration time, read and
// written together; a write restarts the module so that they take effect.
class TOperatingParams : public QGroupBox
{
    Q_OBJECT
public:
    explicit TOperatingParams(QWidget *parent = nullptr);
    ~TOperatingParams() override;

    // Reads registers 272..274 and shows them; raises ECommError unchanged.
    void RefreshOperatingParams();
    // Checks the fields, stores them in ModuleImage and writes them.
    void ApplyOperatingParams();

    void btReadClick();
    void btWriteClick();

private:
    Ui::TOperatingParams *ui;
};
