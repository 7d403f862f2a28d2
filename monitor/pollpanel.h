#pragma once

#include "common/timer.h"

#include <QFrame>

class QCheckBox;

namespace Ui {
class TPollPanel;
}

// The polling panel of the main window: whether the link is supervised, whether and how often
// the module is polled, and the two timers that do it. At most one timer runs because of the
// check boxes: polling, while on, is the only supervision.
class TPollPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TPollPanel(QWidget *parent = nullptr);
    ~TPollPanel() override;

    QCheckBox *cbUseHotlink() const;
    QCheckBox *chbPoll() const;

    void chbPollClick();
    void cbUseHotlinkClick();

    Timer tmPoll;
    Timer tmLink;

private:
    Ui::TPollPanel *ui;
};
