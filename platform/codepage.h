// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The module's tooling and its settings files use the Windows Cyrillic code page 1251.
QByteArray ToCp1251(const QString &text);
QString FromCp1251(const QByteArray &bytes);

} // namespace platform
