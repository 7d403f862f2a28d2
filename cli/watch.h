// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/commands.h"
#include "cli/exitcodes.h"

struct Invocation;
class Report;

// `watch`: the window's poll cycle (1024..1026, 768, 769) every --period milliseconds, one line
// per poll on stdout (and one CSV line per poll in --csv), until SIGINT or SIGTERM or --count
// polls. A failed poll is reported on stderr, gives a line with the link state 0, and the watch
// goes on. Exit status 0 on a signal; after --count polls 0 when the last poll succeeded, else
// that poll's failure.
ExitCode Watch(const Invocation &invocation, const Report &report, const Connect &connect);
