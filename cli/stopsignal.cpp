// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/stopsignal.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int)
{
    stopRequested = 1;
}
} // namespace

StopSignals::StopSignals()
{
    // The flag is cleared on each construction so that a signal caught during an earlier object's
    // life does not stop the next command at once.
    stopRequested = 0;
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
}

StopSignals::~StopSignals()
{
    // This restores the default action, not whatever handler was installed before the constructor
    // ran.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool StopSignals::requested()
{
    return stopRequested != 0;
}
