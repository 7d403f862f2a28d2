// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/hartexchange.h"

#include <QSet>
#include <QWidget>

class QAction;

namespace Ui {
class THartCommand;
}

// The command half of the main window's HART group: the engineer composes one request (slave
// address, command number, up to 25 data bytes), has the module send it, and reads the reply's
// bytes and status word back by hand. Under the reply, a line says what the bytes mean for the
// command last sent, once the modem has reported that the reply to it is in.
class THartCommand : public QWidget
{
    Q_OBJECT
public:
    explicit THartCommand(QWidget *parent = nullptr);
    ~THartCommand() override;

    // Both grids to hexadecimal with all 25 data columns and their captions; the request grid
    // stays disabled until a byte count is typed.
    void InitHartGrids();

    void btWriteTxBufferClick();
    void btReadRxBufferClick();
    void edHART_TxBufferSizeKeyUp();
    void pmClearTxBufferClick();
    void pmNumberModeTxClick(const QAction *sender);
    void pmNumberModeRxClick(const QAction *sender);

    // Every read of the modem state (the poll's included): a ready modem after the last send
    // means the reply registers answer it.
    void ModemStateRead(quint16 state);

    // Whether the reply grid shows, and the request grid reads, hexadecimal values.
    bool RxHexMode = true;
    bool TxHexMode = true;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::THartCommand *ui;
    // The last request sent in this run, and whether its reply is in.
    HartExchange exchange;
    // A key release counts only when its press reached the count field: the release of the key
    // that closed an error box must not raise the same error again.
    QSet<int> countKeysDown;
};
