#pragma once

#include <QString>

// Name of a parity index as the port line and the port dialog show it; a number outside
// 0..2 (only from a hand-edited settings file) is shown as that number.
QString ParityName(quint8 parity);

// The status bar's port line for the settings in force, e.g.
// "Открыт COM1  19200 бод Even Адрес 1".
QString PortStateText(bool open);
