// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturedifference.h"

#include <QColor>

#include <algorithm>
#include <cstdlib>

namespace {

int ChannelDifference(QRgb a, QRgb b)
{
    // The largest of the three channel gaps, alpha left out; e.g. (10,200,30) against (12,190,31)
    // gives 10.
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                      std::abs(qBlue(a) - qBlue(b)) });
}

QString SizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

QString PictureDifference(const QImage &seen, const QImage &expected, int tolerance)
{
    // Sizes are compared first, so pixel() is never asked for a point outside either image.
    if (seen.size() != expected.size())
        return QStringLiteral("sizes differ: %1 seen, %2 expected")
            .arg(SizeText(seen.size()), SizeText(expected.size()));
    int largest = 0;
    QPoint at;
    for (int y = 0; y < seen.height(); ++y) {
        for (int x = 0; x < seen.width(); ++x) {
            const int difference = ChannelDifference(seen.pixel(x, y), expected.pixel(x, y));
            // The strict comparison keeps the first pixel, in row order, that has the largest
            // difference.
            if (difference > largest) {
                largest = difference;
                at = QPoint(x, y);
            }
        }
    }
    // Identical images give 0, which passes any tolerance of zero or more.
    if (largest <= tolerance)
        return {};
    // The colours are written as #rrggbb names.
    return QStringLiteral(
               "a channel differs by %1 (more than %2) at (%3, %4): %5 seen, %6 expected")
        .arg(largest)
        .arg(tolerance)
        .arg(at.x())
        .arg(at.y())
        .arg(QColor(seen.pixel(at)).name(), QColor(expected.pixel(at)).name());
}
