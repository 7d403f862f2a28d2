// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/configlocation.h"
#include "platform/profile.h"

#include <QList>
#include <QStringList>

namespace platform {

// The tool's settings file: the executable's path with the extension ".ini", kept where
// SettingsFileLocations says.
SettingsFiles ToolSettingsFiles();

// Reads keys from the defaults file and then from the own file over it; a key found in
// neither gives its default. Creates nothing.
QStringList ReadToolSettings(const QList<ProfileKey> &keys);

// Writes keys to the own file in one replace (its folder is made when missing). A link is
// written through only to a regular file that already holds one of the tool's sections, or is
// empty: a link that leads nowhere, to a device or to some other file (a script, a document)
// is refused with ProfileWriteError saying so, and nothing is written.
void WriteToolSettings(const QList<ProfileValue> &values);

} // namespace platform
