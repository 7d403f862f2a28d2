// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The text the top-level display shows: a full stop is added when the last character sorts
// after "." (letters, digits, "?"); texts ending in "!" or "." stay as they are.
QString TopLevelErrorText(const QString &message);
