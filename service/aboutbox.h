// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

namespace Ui {
class TAboutBox;
}

// The tool's name, version, copyright, author and description, each read from the executable's
// version information when the box is created.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;

private:
    void OKButtonClick();

    Ui::TAboutBox *ui;
};

extern TAboutBox *AboutBox;
