// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/palettecolour.h"

#include <QWidget>

namespace {
// Whether the palette itself sets the role to the colour in every group; an equal colour taken
// over from the application's palette does not count, as that one may change.
bool holds(const QPalette &palette, QPalette::ColorRole role, const QColor &colour)
{
    for (QPalette::ColorGroup group :
         { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        if (!palette.isBrushSet(group, role) || palette.color(group, role) != colour)
            return false;
    }
    return true;
}
} // namespace

bool SetPaletteColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    if (holds(widget->palette(), role, colour))
        return false;
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
    return true;
}
