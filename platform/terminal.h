// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdio>
#include <optional>

namespace platform {

// Whether the stream goes to a terminal that a person watches (not a pipe or a file).
bool IsTerminal(std::FILE *stream);

// Reads one line from the terminal on stdin without showing what is typed, after writing the
// prompt to stderr. Nothing when stdin is no terminal or the input ended.
std::optional<QString> ReadHiddenLine(const QString &prompt);

} // namespace platform
