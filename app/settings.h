#pragma once

#include <QString>

// The settings file: the executable's path with the extension ".ini"; on Linux, when the
// executable's folder is not writable and holds no such file, the same name in the user's
// configuration folder.
QString SettingsFileName();

// Fills ModbusParams from one reading of the settings file; missing file, section or key give
// the defaults, a stored address that no module can have gives 1, and a time-out or try count
// outside what the port dialog offers gives its default.
// The file is never created here.
void LoadModbusParams();

// Writes Port/Name, Port/Baud, Port/Parity and Station/Address in one replace of the file, and
// Port/Timeout and Port/Tries (milliseconds, tries per access) when they differ from the
// defaults or are in the file already.
void SaveModbusParams();
