#pragma once

#include <QDialog>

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

    Ui::TModPars *ui;
    QString manufOnEnter;
};

extern TModPars *ModPars;
