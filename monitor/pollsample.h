// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <functional>

// What one poll cycle, or one failed probe of the supervision, leaves behind for the windows
// that follow the loop over time (the trend, the recorder). When the link is not good the
// values are the last good ones, kept as the display keeps them.
struct PollSample
{
    // Local time at which the cycle or the probe ended.
    QDateTime time;
    bool linkGood = false;
    // The current value in microamperes, as register 1024 holds it.
    quint16 currentValue = 0;
    quint16 dataFlags = 0;
    quint16 moduleFlags = 0;
    quint16 modemState = 0;
    quint16 slaveStatus = 0;
    quint16 inputMode = 0;
};

// The sample of the values ModuleImage holds now.
PollSample PollSampleOfModuleImage(const QDateTime &time, bool linkGood);

using PollSampleSink = std::function<void(const PollSample &sample)>;
