// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>

class QRadioButton;

// A captioned group of radio buttons chosen by index, where "nothing selected" (-1) is a state
// of its own. The items are the group's radio buttons in the order they were laid out.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget *parent = nullptr);

    int count() const;
    int itemIndex() const;
    void setItemIndex(int index);

private:
    QList<QRadioButton *> items() const;
};
