#include "platform/clock.h"

#include <QThread>

namespace platform {
namespace {
SleepHook &sleepHook()
{
    static SleepHook hook;
    return hook;
}
} // namespace

void Sleep(unsigned milliseconds)
{
    if (sleepHook())
        sleepHook()(milliseconds);
    else
        QThread::msleep(milliseconds);
}

void SetSleepHook(SleepHook hook)
{
    sleepHook() = std::move(hook);
}

} // namespace platform
