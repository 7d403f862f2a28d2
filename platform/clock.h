#pragma once

#include <QDate>

#include <functional>

namespace platform {

// Blocks the calling thread. Tests record the wait instead of sleeping.
void Sleep(unsigned milliseconds);
using SleepHook = std::function<void(unsigned milliseconds)>;
void SetSleepHook(SleepHook hook);

// The current local date. Tests stand in a fixed date.
QDate Today();
using TodayHook = std::function<QDate()>;
void SetTodayHook(TodayHook hook);

} // namespace platform
