// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QMenuBar;

// Opens a window's menu bar from the keyboard, as desktops do: F10, or Alt pressed and released
// alone, opens its first menu; from there the arrows move through the menus.
class MenuKeys : public QObject
{
public:
    explicit MenuKeys(QMenuBar *menuBar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openFirstMenu();

    QMenuBar *menuBar;
    // Alt went down with nothing else since: its release opens the menu bar.
    bool altAlone = false;
};
