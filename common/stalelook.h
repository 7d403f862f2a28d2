// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QString>

// How a value that is no longer current looks while the link is lost: diagonal lines over its
// background, and a tooltip with the time it was read (an invalid time: never read).
QBrush Hatched(const QColor &background);
QString StaleToolTip(const QDateTime &lastRead);
