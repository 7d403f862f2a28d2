// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace platform {

// Where the settings that belong beside the executable are read and written.
struct SettingsFiles
{
    // Read last, and the only one written.
    QString own;
    // Read first, its keys overridden by `own`; empty when there is none.
    QString defaults;
};

// On Windows, and wherever the user may write the file beside the executable (or create it in
// that folder), `besideExecutable` is the only file. An installed tool's folder (/usr/lib/...)
// is not the user's, so there the own file is in the user's configuration folder, for
// .../VK280_View.ini $XDG_CONFIG_HOME/VK280_View/VK280_View.ini (~/.config when unset); a file
// beside the executable that the user cannot write (an administrator put it there) is then
// read first as the defaults. A link beside the executable is the user's choice of file even
// when it leads nowhere: it stays the own file, and a write to it says why it cannot follow.
// Nothing is created here.
SettingsFiles SettingsFileLocations(const QString &besideExecutable);

// Whether the current user may write a file, or create files in a folder (access() with W_OK,
// which is always true for root). Tests stand in their own answer; an empty hook restores the
// real check.
using WritableHook = std::function<bool(const QString &path)>;
void SetWritableHook(WritableHook hook);

} // namespace platform
