// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/stalelook.h"

#include <QImage>

namespace {
// Side of the square tile in pixels; because the brush repeats the tile, the diagonal lines come
// out 6 pixels apart.
constexpr int HatchPitch = 6;
} // namespace

QBrush Hatched(const QColor &background)
{
    QImage tile(HatchPitch, HatchPitch, QImage::Format_RGB32);
    tile.fill(background);
    const QColor line = background.darker(125);
    // Sets one pixel per row along the anti-diagonal: for 6 that is (0,5), (1,4) … (5,0). The
    // tiles then join into unbroken lines that rise to the right.
    for (int i = 0; i < HatchPitch; ++i)
        tile.setPixelColor(i, HatchPitch - 1 - i, line);
    return QBrush(tile);
}

QString StaleToolTip(const QDateTime &lastRead)
{
    if (!lastRead.isValid())
        return QStringLiteral("Связь с модулем потеряна: значения ещё не считывались.");
    return QStringLiteral("Связь с модулем потеряна: показаны значения, считанные %1.")
        .arg(lastRead.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}
