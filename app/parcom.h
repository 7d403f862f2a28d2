#pragma once

#include <QDialog>

namespace Ui {
class TParCOM;
}

// The port settings dialog: a changed setting is tried out by re-opening the port and kept and
// saved only when the port opens.
class TParCOM : public QDialog
{
    Q_OBJECT
public:
    explicit TParCOM(QWidget *parent = nullptr);
    ~TParCOM() override;

private:
    void btOkClick();
    void btnSetByDefaultClick();

    Ui::TParCOM *ui;
};

extern TParCOM *ParCOM;
