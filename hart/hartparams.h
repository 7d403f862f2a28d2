// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

namespace Ui {
class TfrmHART_Params;
}

// The HART modem's settings: which master address it takes on the loop, its polling period
// and its retry count, with the modem's protocol version. Opens empty; nothing is read until
// the engineer asks.
class TfrmHART_Params : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmHART_Params(QWidget *parent = nullptr);
    ~TfrmHART_Params() override;

private:
    void btReadHART_ParamsClick();
    void btWriteHART_ParamsClick();
    void btnSetByDefaultClick();
    void Button1Click();

    Ui::TfrmHART_Params *ui;
};

extern TfrmHART_Params *frmHART_Params;
