#pragma once

#include <QString>

// The settings file: the executable's path with the extension ".ini"; on Linux, when the
// executable's folder is not writable and holds no such file, the same name in the user's
// configuration folder.
QString SettingsFileName();

// Fills ModbusParams from one reading of the settings file; missing file, section or key give
// the defaults, and a stored address that no module can have gives 1.
// The file is never created here.
void LoadModbusParams();

// Writes Port/Name, Port/Baud, Port/Parity and Station/Address in one replace of the file.
void SaveModbusParams();
