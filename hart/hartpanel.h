// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QGroupBox>

#include <array>

class QLineEdit;
class THartCommand;

namespace Ui {
class THartPanel;
}

// The main window's group for the module's HART modem. Its status half shows, at every poll,
// the modem state and one box per slave address 0..15 coloured from the slave status mask; its
// command half sends one HART request by hand and reads the reply.
class THartPanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit THartPanel(QWidget *parent = nullptr);
    ~THartPanel() override;

    // Reads the modem state, then the slave status mask, and shows both. A failed read raises
    // ECommError before anything on the panel changes.
    void RefreshHartModemStatus();

    // Bit i of mask lights the box of slave address i; each box whose colour changed is painted
    // before returning, so the row is current even while the next register access blocks the
    // thread. Boxes that kept their colour are not painted again.
    void ShowSlaveStatus(quint16 mask);

    // Follows the poll: while the link is lost the modem state and the slave boxes stay, but
    // look old (hatched) and tell the time of their read in a tooltip. The next read of the
    // modem status takes the look back.
    void ShowLinkLost();

    // The command half below the status rows.
    THartCommand *hartCommand() const;

private:
    Ui::THartPanel *ui;
    void ShowStale(bool old);
    QColor slaveColour(std::size_t address) const;

    std::array<QLineEdit *, 16> slaveBoxes;
    quint16 slaveMask = 0;
    bool stale = false;
    QDateTime lastRead;
};
