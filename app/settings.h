#pragma once

#include <QString>

// The settings file: the executable's path with the extension ".ini".
QString SettingsFileName();

// Fills ModbusParams from the settings file; missing file, section or key give the defaults.
// The file is never created here.
void LoadModbusParams();

// Writes Port/Name, Port/Baud, Port/Parity and Station/Address, in this order.
void SaveModbusParams();
