// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/recordevent.h"

#include <functional>
#include <optional>

// Where the panels and dialogs hand their events: the main window installs its recorder.
// Without one (tests of a single panel, the command line) an event goes nowhere.
using RecordSink = std::function<void(const RecordEvent &)>;
void SetRecordSink(RecordSink sink);
// Raises what the sink raises: the history could not keep the event.
void RecordModuleEvent(const RecordEvent &event);

// The writes of the service and operating parameters as ModuleImage holds them after the
// write. The service write belongs to the module the image names; the operating write to
// `module`, read after the write, or to no known module when that read failed, with the port
// and station address it went to.
void RecordServiceWrite();
void RecordOperatingWrite(const std::optional<ModuleIdentity> &module);
