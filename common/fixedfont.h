// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

// A font whose characters really are all one width, for values that must not jitter as their
// digits change. The system's monospace choice comes first when it is fixed-pitch; some
// desktops name a font there that is not (its glyphs differ in width), so the usual fixed-pitch
// families follow.
QFont FixedPitchFont();
