// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/recordevent.h"

#include <functional>

// Where the panels and dialogs hand their events: the main window installs its recorder.
// Without one (tests of a single panel, the command line) an event goes nowhere.
using RecordSink = std::function<void(const RecordEvent &)>;
void SetRecordSink(RecordSink sink);
// Raises what the sink raises: the history could not keep the event.
void RecordModuleEvent(const RecordEvent &event);

// The writes of the service and operating parameters as ModuleImage holds them after the
// write, for the module the image names.
void RecordServiceWrite();
void RecordOperatingWrite();
