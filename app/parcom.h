// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/portchange.h"

#include <QDialog>

namespace Ui {
class TParCOM;
}

// The port settings dialog: a changed setting is tried out by re-opening the port and kept and
// saved only when the port opens.
class TParCOM : public QDialog
{
    Q_OBJECT
public:
    // `showPortState` writes the main window's port line when a setting is tried.
    explicit TParCOM(QWidget *parent = nullptr, ShowPortStateFn showPortState = {});
    ~TParCOM() override;

private:
    void btOkClick();
    void btnSetByDefaultClick();
    void btRefreshClick();
    void btNetworkClick();

    // The COM items of the form, then the serial devices present now, then the gateway entered
    // or in force; `select` is selected when it is one of them, else nothing is.
    void fillPortList(const QString &select);
    // Speed and parity are the gateway's business: they are greyed while one is chosen.
    void portChanged();
    // The port name of the selected item; empty when none is selected.
    QString selectedPort() const;

    Ui::TParCOM *ui;
    ShowPortStateFn showPortState;
    int comItems = 0;
    // The gateway of the port list ("tcp:HOST:PORT"); empty when there is none.
    QString gateway;
};

extern TParCOM *ParCOM;
