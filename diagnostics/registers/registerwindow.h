// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <functional>
#include <map>

class Timer;
struct RegisterInfo;

namespace Ui {
class TRegisters;
}

// "Регистры модуля": every register of the map with its raw and decoded value, reading by
// blocks, writing with a confirmation, and requests to any address. Modal like every dialog:
// the poll and the supervision stand still while it is open.
class TRegisters : public QDialog
{
    Q_OBJECT
public:
    // Asks the service password; true when it was given. Asked once per showing at most.
    using PasswordGate = std::function<bool()>;

    explicit TRegisters(QWidget *parent = nullptr);
    ~TRegisters() override;

    void setPasswordGate(PasswordGate gate) { passwordGate = std::move(gate); }

private:
    void btReadClick();
    void btWriteClick();
    void btRawReadClick();
    void btRawWriteClick();
    void chbxRefreshClick();
    void refreshTick();
    void showRow(int row);
    bool passwordGiven();
    bool confirm(const QString &text);
    void writeRegister(const RegisterInfo &info, quint16 value);

    Ui::TRegisters *ui;
    Timer *refresh;
    PasswordGate passwordGate;
    bool passwordAccepted = false;
    std::map<quint16, quint16> values;
};

extern TRegisters *Registers;
