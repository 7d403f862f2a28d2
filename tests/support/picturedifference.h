// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

// Where two pictures differ by more than `tolerance` in a colour channel (red, green or blue;
// alpha is not looked at), or differ in size, in words for a failed test: the largest difference
// and the first pixel that has it. Empty when they match within the tolerance.
QString PictureDifference(const QImage &seen, const QImage &expected, int tolerance);
