#pragma once

#include <functional>

namespace platform {

// Blocks the calling thread. Tests record the wait instead of sleeping.
void Sleep(unsigned milliseconds);
using SleepHook = std::function<void(unsigned milliseconds)>;
void SetSleepHook(SleepHook hook);

} // namespace platform
