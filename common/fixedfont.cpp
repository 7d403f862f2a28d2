// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/fixedfont.h"

#include <QFontDatabase>
#include <QFontInfo>

QFont FixedPitchFont()
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFontInfo reports the font actually matched, not the one asked for, so a family that
    // resolves to a proportional face is rejected.
    if (QFontInfo(system).fixedPitch())
        return system;
    for (const char *family :
         { "DejaVu Sans Mono", "Liberation Mono", "Courier New", "Nimbus Mono PS", "Courier" }) {
        // Each candidate keeps the system font's point size.
        QFont candidate(QString::fromLatin1(family), system.pointSize());
        if (QFontInfo(candidate).fixedPitch())
            return candidate;
    }
    // Last resort: the typewriter hint lets the font matcher pick any monospace face it has.
    QFont hinted = system;
    hinted.setStyleHint(QFont::TypeWriter);
    hinted.setFixedPitch(true);
    return hinted;
}
