// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the serial device as a libmodbus RTU master.
#pragma once

#include <cstdint>
#include <modbus.h>
#include <optional>
#include <string>

namespace kalvex {

// libmodbus's parity letter for the tool's parity index: 0 none, 1 odd, 2 even.
std::optional<char> parityForIndex(uint8_t parityIndex);

// Opens `device` at `baud` (> 0) with 8 data bits, 1 stop bit and `parity` ('N', 'O', 'E').
// A pseudo-terminal carries no parity, so it is always opened without. Returns a connected
// context, or nullptr with nothing left open and the system's error number in `error`.
modbus_t *openSerialLine(const std::string &device, int32_t baud, char parity, int &error);

// Closes and frees a context from openSerialLine; nullptr is allowed.
void closeSerialLine(modbus_t *line);

} // namespace kalvex
