// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

class QWidget;

// Draws the frames of the group boxes and edit fields of `panel` (itself included) from
// pictures kept per look, instead of through the style's vector drawing every time. The look
// is the same; a field whose text changes is then repainted at the cost of its text, not of
// its frame and the group box beneath it, which the poll display pays on every changed value.
// A picture is drawn anew whenever anything the style draws from changes (size, state,
// palette, font, title).
void CacheStaticChrome(QWidget *panel);

// The bytes of the pictures kept for `panel` now: they grow with the looks seen, not with the
// times a look comes back.
qint64 CachedChromeBytes(const QWidget *panel);
