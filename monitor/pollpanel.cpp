#include "monitor/pollpanel.h"

#include "common/guard.h"

#include "ui_pollpanel.h"

TPollPanel::TPollPanel(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::TPollPanel)
{
    ui->setupUi(this);
    // A change of the check mark, by the user or by the program, runs the handler once.
    ConnectGuarded(ui->chbPoll, &QCheckBox::toggled, this, &TPollPanel::chbPollClick);
    ConnectGuarded(ui->cbUseHotlink, &QCheckBox::toggled, this, &TPollPanel::cbUseHotlinkClick);
}

TPollPanel::~TPollPanel()
{
    delete ui;
}

QCheckBox *TPollPanel::cbUseHotlink() const
{
    return ui->cbUseHotlink;
}

QCheckBox *TPollPanel::chbPoll() const
{
    return ui->chbPoll;
}

void TPollPanel::chbPollClick()
{
    tmPoll.setEnabled(ui->chbPoll->isChecked());
    cbUseHotlinkClick();
}

void TPollPanel::cbUseHotlinkClick()
{
    tmLink.setEnabled(ui->cbUseHotlink->isChecked() && !ui->chbPoll->isChecked());
}
