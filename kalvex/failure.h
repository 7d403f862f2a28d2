// SPDX-License-Identifier: GPL-3.0-or-later
// What kalvex_last_error tells about a port that could not be opened or used.
#pragma once

#include "kalvex/kalvex.h"
#include "networkline.h"

#include <string>

namespace kalvex {

// The reason for the system error `error` (errno) met while opening or using a serial device.
int32_t reasonForError(int error);

// A failure on `device` with the system error `error`. When the user may not open the device,
// the group that owns it is named if the process is not in it, so the remedy can say which
// group to join.
KalvexFailure describeDeviceFailure(const std::string &device, int error);

// A gateway `name` ("tcp:HOST:PORT") that could not be reached or was lost in use.
KalvexFailure describeNetworkFailure(const std::string &name, const ConnectError &error);

// A failure found before any device was tried: a name that names none, settings out of range.
KalvexFailure describeRefusal(int32_t reason, const std::string &device);

} // namespace kalvex
