// SPDX-License-Identifier: GPL-3.0-or-later
// The speed a client set on the pty, as the module's side of the line sees it.
#pragma once

#include <optional>

namespace sim {

// The output speed of the terminal `fd` in baud, also for rates without a classic termios code
// (28800); nothing when it cannot be read.
std::optional<unsigned> lineSpeed(int fd);

} // namespace sim
