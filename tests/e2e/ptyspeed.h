// SPDX-License-Identifier: GPL-3.0-or-later
// Reads back the line speed a serial device was set to.
#pragma once

#include <cstdint>

// The output speed of the serial device at `path` in bits per second, -1 if unreadable.
int64_t lineSpeedOf(const char *path);
