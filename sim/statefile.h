// SPDX-License-Identifier: GPL-3.0-or-later
// The module's EEPROM kept in a text file: one "ADDRESS VALUE" pair per line, decimal, for the
// non-volatile registers; blank lines and lines starting with '#' are ignored.
#pragma once

#include "sim/virtualmodule.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

using RegisterValues = std::vector<std::pair<uint16_t, uint16_t>>;

std::string formatState(const VirtualModule &module);
// Fails, naming the line, on anything but a non-volatile register with a 16-bit value.
bool parseState(std::string_view text, RegisterValues &values, std::string &error);

// Written to a temporary file that then replaces the old one, so a crash never leaves half a
// file. Loading leaves the module untouched unless the whole file is sound.
bool saveStateFile(const std::string &path, const VirtualModule &module, std::string &error);
bool loadStateFile(const std::string &path, VirtualModule &module, std::string &error);

} // namespace sim
