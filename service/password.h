// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

namespace Ui {
class TPassword;
}

// Whether `text` is the passport password: exactly five characters, case-sensitive.
bool CheckPassword(const QString &text);

// The password question in front of the passport fields. One instance lives for the whole run,
// hidden between showings; the text typed stays in the field from one showing to the next. It is
// left only through a correct password or "Отмена" (no close box, Escape does nothing): callers
// look at Accepted, not at the modal result.
class TPassword : public QDialog
{
    Q_OBJECT
public:
    // The modal result of "Отмена": the toolkit's No, not its Cancel.
    static constexpr int ResultNo = 7;

    explicit TPassword(QWidget *parent = nullptr);
    ~TPassword() override;

    bool Accepted = false;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void edPassChange();
    void btOKClick();
    void btnCancelClick();

    Ui::TPassword *ui;
};

extern TPassword *Password;
