// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/aboutbox.h"

#include "common/guard.h"
#include "platform/versioninfo.h"
#include "service/programicon.h"

#include "ui_aboutbox.h"

// Starts null; nothing in this file sets it.
TAboutBox *AboutBox = nullptr;

// A fixed-size dialog with only a title and a close button.
TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                  | Qt::WindowCloseButtonHint)
    , ui(new Ui::TAboutBox)
{
    ui->setupUi(this);
    // The icon is rendered at the label's maximum size, so it is never scaled up blurrily.
    ui->ProgramIcon->setPixmap(ProgramIcon().pixmap(ui->ProgramIcon->maximumSize()));
    // Each row pairs a label with the version-information key whose text follows the label's
    // prefix.
    const struct
    {
        QLabel *label;
        const char16_t *key;
        const char16_t *prefix;
    } rows[] = {
        { ui->ProductName, u"ProductName", u"Название: " },
        { ui->Version, u"FileVersion", u"Версия: " },
        { ui->Copyright, u"LegalCopyright", u"Copyright: " },
        { ui->Autor, u"Autor", u"Автор: " },
        { ui->Comments, u"Comments", u"Описание: " },
    };
    for (const auto &row : rows) {
        const auto value = platform::VersionString(QString::fromUtf16(row.key));
        // A key the executable lacks leaves just the prefix.
        row.label->setText(QString::fromUtf16(row.prefix) + value.value_or(QString()));
    }
    ConnectGuarded(ui->OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    // Fixed only after the texts are set, so the box fits their lengths.
    setFixedSize(sizeHint());
}

TAboutBox::~TAboutBox()
{
    delete ui;
}

void TAboutBox::OKButtonClick()
{
    // Closes the dialog with result 1, which QDialog treats as Accepted.
    done(1);
}
