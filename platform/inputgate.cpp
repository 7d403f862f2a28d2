// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/inputgate.h"

namespace platform {
namespace {
int &depth()
{
    static int value = 0;
    return value;
}

BusyEndHook &endHook()
{
    static BusyEndHook hook;
    return hook;
}
} // namespace

BusyScope::BusyScope()
{
    ++depth();
}

BusyScope::~BusyScope()
{
    // The hook runs only when the count returns to zero, so nested scopes fire it once, as the
    // outermost closes.
    if (--depth() == 0 && endHook())
        endHook()();
}

bool Busy()
{
    return depth() > 0;
}

void SetBusyEndHook(BusyEndHook hook)
{
    endHook() = std::move(hook);
}

} // namespace platform
