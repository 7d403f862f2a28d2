#pragma once

#include <QString>

#include <functional>

namespace platform {

// Where a settings file that belongs beside the executable is kept. On Windows, and wherever
// the executable's folder already holds the file or can take it, that is `besideExecutable`
// itself. An installed tool's folder (/usr/lib/...) is not the user's to write, so there the
// file lives in the user's configuration folder instead: for .../VK280_View.ini that is
// $XDG_CONFIG_HOME/VK280_View/VK280_View.ini (~/.config when unset). Nothing is created here.
QString SettingsFileLocation(const QString &besideExecutable);

// Whether the current user may create files in a folder (access() with W_OK, which is always
// true for root). Tests stand in their own answer; an empty hook restores the real check.
using FolderWritableHook = std::function<bool(const QString &folder)>;
void SetFolderWritableHook(FolderWritableHook hook);

} // namespace platform
