// SPDX-License-Identifier: GPL-3.0-or-later
// How a failed libmodbus call is reported to the tool.
#pragma once

#include <cstdint>

namespace kalvex {

// The invoke_modb result code for the errno a libmodbus transaction failed with.
int32_t resultCodeForError(int error);

} // namespace kalvex
