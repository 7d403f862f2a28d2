// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/exitcodes.h"
#include "cli/options.h"

class Report;

// Whether the command reads the module history, which needs no link.
bool IsHistoryCommand(const Invocation &invocation);
// history [--module LETTER NUMBER] and certificate ID --pdf FILE, on the database the window's
// settings file names. A printed certificate needs a Qt Gui application object.
ExitCode RunHistoryCommand(const Invocation &invocation, const Report &report,
                           const QString &settingsFile);
