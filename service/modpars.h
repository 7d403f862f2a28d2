// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QStringList>

class QKeyEvent;

namespace Ui {
class TModPars;
}

// The module's service data: its own Modbus settings, always writable, and its passport, whose
// number, letter and manufacture date are editable only once the password was accepted in this
// run. Nothing is read or written but by its button.
class TModPars : public QDialog
{
    Q_OBJECT
public:
    explicit TModPars(QWidget *parent = nullptr);
    ~TModPars() override;

    // Escape and the title bar's close button: what was typed and not written is lost, so a
    // changed field asks first.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PasswordStep();
    void btReadClick();
    void btWriteClick();
    void btDefClick();
    void btCloseClick();
    // Whether the key is one the number field discards.
    bool edNumberKeyPress(const QKeyEvent &event) const;
    // A changed manufacture date must keep its year digits; the focus is taken back otherwise.
    void edManufExit();

    // What the fields hold, to tell whether anything was typed since they were last filled.
    QStringList fieldState() const;

    Ui::TModPars *ui;
    QString manufOnEnter;
    QStringList shownState;
    // The button whose click a refused exit from the date field interrupted: its release is
    // swallowed, so that the click does nothing beside the field's own error.
    QPointer<QAbstractButton> interruptedButton;
};

extern TModPars *ModPars;
