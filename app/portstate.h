#pragma once

#include <QString>

// The status bar's port line for the settings in force, e.g.
// "Открыт COM1  19200 бод Even Адрес 1"; for a gateway "Открыт tcp:10.0.0.5:502  Адрес 1";
// a time-out or try count other than the default follows ("  Ответ 2000 мс  Попыток 5").
QString PortStateText(bool open);
