#pragma once

#include <QString>

// The status bar's port line for the settings in force, e.g.
// "Открыт COM1  19200 бод Even Адрес 1".
QString PortStateText(bool open);
