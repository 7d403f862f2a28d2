// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the port line says of the port in force.
enum class PortState {
    Closed,
    Open,
    // Open, but the link library reports the device itself gone (an adapter pulled).
    DeviceGone,
};

// The status bar's port line for the settings in force, e.g.
// "Открыт COM1  19200 бод Even Адрес 1"; for a gateway "Открыт tcp:10.0.0.5:502  Адрес 1";
// a time-out or try count other than the default follows ("  Ответ 2000 мс  Попыток 5").
QString PortStateText(PortState state);
