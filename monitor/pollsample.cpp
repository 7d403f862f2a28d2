// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/pollsample.h"

#include "link/moduleimage.h"

// Copies each field from the global ModuleImage as it stands at the call, so the sample holds
// whatever the last read left there; only time and linkGood come from the caller.
PollSample PollSampleOfModuleImage(const QDateTime &time, bool linkGood)
{
    PollSample sample;
    sample.time = time;
    sample.linkGood = linkGood;
    sample.currentValue = ModuleImage.currentValue;
    sample.dataFlags = ModuleImage.dataFlags;
    sample.moduleFlags = ModuleImage.moduleFlags;
    sample.modemState = ModuleImage.modemState;
    sample.slaveStatus = ModuleImage.slaveStatus;
    sample.inputMode = ModuleImage.inputMode;
    return sample;
}
