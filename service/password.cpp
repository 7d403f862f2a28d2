// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/password.h"

#include "common/guard.h"
#include "platform/codepage.h"
#include "platform/messagebox.h"
#include "service/passwordtables.h"

#include "ui_password.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QStyle>

// The one dialog of the run; the destructor resets this pointer only when that same instance goes
// away.
TPassword *Password = nullptr;

bool CheckPassword(const QString &text)
{
    // The table type fixes the length, so the password has exactly five characters. The code-page
    // 1251 form must also be five bytes, so a text whose conversion changes its length fails
    // before the table is consulted.
    constexpr qsizetype length = std::tuple_size_v<PasswordTable>;
    return text.size() == length && platform::ToCp1251(text).size() == length
        && MatchesPasswordTable(text, InstalledPasswordTables().passport);
}

// CustomizeWindowHint with only WindowTitleHint gives a title bar with no close, minimise or
// maximise button.
TPassword::TPassword(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                  | Qt::WindowTitleHint)
    , ui(new Ui::TPassword)
{
    ui->setupUi(this);
    // The field takes its palette's tooltip colours.
    QPalette palette = ui->edPass->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    ui->edPass->setPalette(palette);
    // Every typed character shows as "*", whatever the style would draw.
    ui->edPass->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    ConnectGuarded(ui->edPass, &QLineEdit::textChanged, this, &TPassword::edPassChange);
    ConnectGuarded(ui->btOK, &QPushButton::clicked, this, &TPassword::btOKClick);
    ConnectGuarded(ui->btnCancel, &QPushButton::clicked, this, &TPassword::btnCancelClick);
    // Runs edPassChange on the empty field, so OK starts disabled.
    FormCreate();
    setFixedSize(sizeHint());
}

TPassword::~TPassword()
{
    delete ui;
    // Destroying any other instance leaves the global pointer alone.
    if (Password == this)
        Password = nullptr;
}

void TPassword::showEvent(QShowEvent *event)
{
    // The dialog is made at start-up, where looking the picture up in the icon theme would
    // hold back the main window; it is needed only once the dialog shows.
    if (ui->Image1->pixmap().isNull()) {
        // The picture is square, with the label's maximum width as its side.
        const int iconSize = ui->Image1->maximumWidth();
        ui->Image1->setPixmap(
            style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize, iconSize));
    }
    QDialog::showEvent(event);
}

void TPassword::FormCreate()
{
    edPassChange();
}

void TPassword::edPassChange()
{
    ui->btOK->setEnabled(!ui->edPass->text().isEmpty());
}

void TPassword::btOKClick()
{
    // Cleared first, so a wrong password after an earlier success reads as not accepted.
    Accepted = false;
    if (CheckPassword(ui->edPass->text())) {
        Accepted = true;
        done(QDialog::Accepted);
        return;
    }
    // The field is emptied and focused before the warning, so typing resumes there once the
    // message is closed.
    ui->edPass->clear();
    ui->edPass->setFocus();
    platform::MessageBoxRequest request;
    request.owner = this;
    request.text = QStringLiteral("Неправильный пароль. Повторите ввод пароля. Пароль вводятся с "
                                  "учетом регистра.");
    request.icon = platform::MsgIcon::Warning;
    platform::ShowMessageBox(request);
}

void TPassword::btnCancelClick()
{
    Accepted = false;
    // Ends with 7 (ResultNo), not with Rejected.
    done(ResultNo);
}

void TPassword::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Accepted and not passed on, so QDialog never turns Escape into reject().
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Both buttons are default buttons: Enter takes OK while it can be pressed, else Отмена.
        (ui->btOK->isEnabled() ? ui->btOK : ui->btnCancel)->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TPassword::closeEvent(QCloseEvent *event)
{
    // Every close request is refused; the dialog leaves only through done() in the two button
    // handlers.
    event->ignore();
}
