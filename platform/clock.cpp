// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"

#include "platform/inputgate.h"

#include <QThread>

#include <chrono>

namespace platform {
namespace {
// Each hook sits in a function-local static, built on first use, so a test may set it before any
// other static exists; an empty hook means the real clock.
SleepHook &sleepHook()
{
    static SleepHook hook;
    return hook;
}

TodayHook &todayHook()
{
    static TodayHook hook;
    return hook;
}

NowHook &nowHook()
{
    static NowHook hook;
    return hook;
}

SteadyClockHook &steadyClockHook()
{
    static SteadyClockHook hook;
    return hook;
}
} // namespace

void Sleep(unsigned milliseconds)
{
    // The scope is held for the whole wait, the test hook's included.
    const BusyScope busy;
    if (sleepHook())
        sleepHook()(milliseconds);
    else
        QThread::msleep(milliseconds);
}

void SetSleepHook(SleepHook hook)
{
    sleepHook() = std::move(hook);
}

QDate Today()
{
    return todayHook() ? todayHook()() : QDate::currentDate();
}

void SetTodayHook(TodayHook hook)
{
    todayHook() = std::move(hook);
}

QDateTime Now()
{
    return nowHook() ? nowHook()() : QDateTime::currentDateTime();
}

void SetNowHook(NowHook hook)
{
    nowHook() = std::move(hook);
}

// The steady clock's starting point is unspecified, so only the difference of two results means
// anything, for the hook's values as well.
qint64 SteadyMs()
{
    if (steadyClockHook())
        return steadyClockHook()();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetSteadyClockHook(SteadyClockHook hook)
{
    steadyClockHook() = std::move(hook);
}

} // namespace platform
