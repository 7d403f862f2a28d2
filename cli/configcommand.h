// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/commands.h"

// config save FILE | config diff FILE | config apply FILE [--only ...] [--identity ...]
ExitCode ConfigCommand(const Invocation &invocation, const Report &report, const Connect &connect);

// Where config apply takes the service password from when stdin is no terminal.
inline constexpr char ServicePasswordVariable[] = "VK280_SERVICE_PASSWORD";
