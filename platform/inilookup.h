// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>

#include <optional>

namespace platform {

struct IniKey
{
    QByteArray section;
    QByteArray key;
};

using IniValues = QList<std::optional<QByteArray>>;

// The values of several keys from one pass over a file, quotes removed, in the order asked;
// a missing key gives no value. Of duplicate keys the first counts, whichever of several
// sections of the same name it stands in. Nothing when the file cannot be read.
std::optional<IniValues> FindIniValues(QIODevice &device, const QList<IniKey> &keys);

} // namespace platform
