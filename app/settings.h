// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The settings file the tool writes: the executable's path with the extension ".ini"; on Linux,
// when the user cannot write there, the same name in the user's configuration folder.
QString SettingsFileName();

// Fills ModbusParams from one reading of the settings file (on Linux, of the file beside the
// executable that the user cannot write, and then of the user's own file over it); missing
// file, section or key give the defaults, a stored address that no module can have gives 1,
// and a time-out or try count outside what the port dialog offers gives its default.
// The file is never created here.
void LoadModbusParams();

// Writes Port/Name, Port/Baud, Port/Parity and Station/Address in one replace of the file, and
// Port/Timeout and Port/Tries (milliseconds, tries per access) when they differ from the
// defaults or are in the file already; a link is written through only to a file that already
// looks like the settings file.
void SaveModbusParams();
