// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

class QApplication;
class QWidget;

// Where a window goes so that its title bar and menu stay on the screen: `frame` (the window
// with what the window system draws around it) moved by as little as possible into
// `available`; one larger than `available` keeps its top left corner there.
QRect PlaceOnScreen(const QRect &frame, const QRect &available);

// Fits a window that is about to show to the available area of its screen: placed by
// PlaceOnScreen, and, when it is larger than that area (a large font, a small screen), its
// content put into a scroll area and the window cut to the area. A window that fits keeps its
// size and look.
void FitToScreen(QWidget *window);

// Fits every window of the program as it shows.
void InstallScreenFit(QApplication &application);
