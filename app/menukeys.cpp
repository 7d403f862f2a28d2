// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menukeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QShortcut>

#include <utility>

// Parented to the menu bar, so it is deleted with it. The filter is installed on the whole
// application, so Alt is seen whichever widget has focus.
MenuKeys::MenuKeys(QMenuBar *menuBar)
    : QObject(menuBar)
    , menuBar(menuBar)
{
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), menuBar->window());
    connect(f10, &QShortcut::activated, this, &MenuKeys::openFirstMenu);
    qApp->installEventFilter(this);
}

bool MenuKeys::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        // Every key press sets the flag anew: only a plain, non-repeated Alt sets it, so Alt then
        // Tab clears it at the Tab press.
        altAlone = key->key() == Qt::Key_Alt && !(key->modifiers() & ~Qt::AltModifier)
            && !key->isAutoRepeat();
        break;
    }
    case QEvent::KeyRelease: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        // A key event reaches the filter once per widget it travels through: the first
        // release ends the gesture.
        if (key->key() == Qt::Key_Alt && std::exchange(altAlone, false)
            && menuBar->window()->isActiveWindow() && !QApplication::activePopupWidget())
            openFirstMenu();
        break;
    }
    // A click or a wheel turn while Alt is down cancels the gesture.
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        altAlone = false;
        break;
    default:
        break;
    }
    // Events are only watched, never consumed.
    return QObject::eventFilter(watched, event);
}

void MenuKeys::openFirstMenu()
{
    // The first visible, enabled item with a menu is opened; a bar without one is left alone.
    for (QAction *action : menuBar->actions()) {
        if (action->isVisible() && action->isEnabled() && action->menu()) {
            menuBar->setActiveAction(action);
            return;
        }
    }
}
