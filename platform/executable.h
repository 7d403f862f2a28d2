// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform {

// Full path of the running executable. Tests may stand in another path (for the folder
// searched for the link library and the settings file beside it); an empty path restores
// the real one.
QString ExecutablePath();
void OverrideExecutablePath(const QString &path);

} // namespace platform
