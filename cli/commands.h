// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/exitcodes.h"

#include <functional>

struct Invocation;
class Report;

// Binds the link library, and opens the port in force when asked; raises LinkOpenError after
// reporting why it could not.
using Connect = std::function<void(bool openPort)>;

// Runs the command of the invocation: checks its arguments first, then connects. Raises
// UsageError, a plain Exception for a value the window would refuse, LinkOpenError,
// ECommError, ModuleError, FileError.
ExitCode RunCommand(const Invocation &invocation, const Report &report, const Connect &connect);
