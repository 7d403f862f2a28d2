// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Appends bytes to the end of a file (created when missing) and waits until the system has
// them on the disk, so that a kill or a power loss right after the return keeps them. Returns
// an empty text on success, else the reason.
QString AppendDurably(const QString &file, const QByteArray &bytes);

} // namespace platform
