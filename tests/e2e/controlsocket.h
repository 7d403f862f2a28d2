// SPDX-License-Identifier: GPL-3.0-or-later
// The line protocol of vk280-sim's control socket.
#pragma once

#include <QString>
#include <optional>

// Connects to the UNIX socket at `path`, sends `command` and a newline, and returns the
// answer line without its newline; nothing when the socket cannot be reached or does not
// answer within a few seconds.
std::optional<QString> sendControlCommand(const QString &path, const QString &command);
