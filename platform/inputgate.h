// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace platform {

// Marks a stretch of blocking module work (a link transaction, a wait between transactions):
// mouse and key input the window system delivers meanwhile belongs to a screen the user could
// not see answer, and must not be acted on afterwards. Scopes nest; only the outermost one
// counts.
class BusyScope
{
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

// True while a BusyScope is open.
bool Busy();

// Called each time the outermost BusyScope closes. The window installs what drops the input
// queued meanwhile; without a hook nothing happens (the command line has no input to drop).
using BusyEndHook = std::function<void()>;
void SetBusyEndHook(BusyEndHook hook);

} // namespace platform
