// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Puts the application's style behind a proxy that hands out the menu bar's extension icon as
// one the style looks up only when it is first drawn. QMenuBar asks for that icon as it is made,
// and the style reads it from a PNG, which sends Qt through every image format plugin while the
// main window is built; the button it goes on shows only when the menu does not fit. Everything
// else, drawing included, is the style's own.
void InstallLazyStandardIcons();
