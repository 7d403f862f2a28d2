// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/moduleconfig.h"

#include <QString>

// A configuration file on disk. Both raise Exception with the reason in the tool's words.

// Replaces the file in one rename: a crash leaves the old file or the new one, whole.
void SaveConfigFile(const QString &path, const ModuleConfig &config);
// Reads and checks the file (ConfigFromJson).
ModuleConfig LoadConfigFile(const QString &path);
