// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/radiogroup.h"

#include <QRadioButton>

TRadioGroup::TRadioGroup(QWidget *parent)
    : QGroupBox(parent)
{ }

QList<QRadioButton *> TRadioGroup::items() const
{
    // Only direct children count, in the order they became the box's children, which gives the
    // index order.
    return findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
}

int TRadioGroup::count() const
{
    return int(items().size());
}

int TRadioGroup::itemIndex() const
{
    const QList<QRadioButton *> buttons = items();
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->isChecked())
            return i;
    }
    // -1 when no button is checked.
    return -1;
}

void TRadioGroup::setItemIndex(int index)
{
    const QList<QRadioButton *> buttons = items();
    for (int i = 0; i < buttons.size(); ++i) {
        // Exclusive buttons cannot be unchecked one by one; lift it while clearing.
        buttons[i]->setAutoExclusive(false);
        // An index outside 0..count-1, such as -1, leaves every button unchecked.
        buttons[i]->setChecked(i == index);
        // Turned back on so the user's clicks stay exclusive.
        buttons[i]->setAutoExclusive(true);
    }
}
