// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIODevice>
#include <QString>

#include <functional>

namespace platform {

// Writes a new content for `file` through `write` (false when it failed) and puts it in
// place of the old one in one rename, so that a reader or a crash finds either the old file
// or the new one, whole. A link stays a link, the file keeps its permissions, and a read-only
// file is not replaced. On POSIX the folder is synced after the rename so the new name
// survives a power loss, and a write killed half-way leaves at most `file` + ".saving"
// behind, which the next write removes. Returns an empty text on success, else the
// reason in the tool's words (OsErrorText); a write into the device that failed counts as a
// failure even when `write` did not notice it.
QString ReplaceFile(const QString &file, const std::function<bool(QIODevice &)> &write);

} // namespace platform
