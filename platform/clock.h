// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>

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

// The current local date and time. Tests stand in a fixed moment.
QDateTime Now();
using NowHook = std::function<QDateTime()>;
void SetNowHook(NowHook hook);

// Milliseconds on a clock that only moves forward, from any fixed point: for measuring how
// long ago something happened. Tests stand in a clock they move themselves.
qint64 SteadyMs();
using SteadyClockHook = std::function<qint64()>;
void SetSteadyClockHook(SteadyClockHook hook);

} // namespace platform
