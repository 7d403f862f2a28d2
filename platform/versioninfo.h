// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace platform {

// A string of the executable's version information, looked up by its key in the Russian string
// table (block 041904E3): "ProductName", "FileVersion", "LegalCopyright", "Autor", "Comments".
// Windows reads the executable's version resource; elsewhere the same values are compiled in.
// Nothing for a key that is missing.
std::optional<QString> VersionString(const QString &key);

// Tests stand in their own version information; an empty hook restores the executable's.
using VersionStringHook = std::function<std::optional<QString>(const QString &key)>;
void SetVersionStringHook(VersionStringHook hook);

} // namespace platform
