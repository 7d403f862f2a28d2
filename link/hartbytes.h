// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <span>

// HART data bytes in the module's registers: register k holds byte 2k in its low half and byte
// 2k+1 in its high half; the high half of the last register of an odd count is 0.

// Packs bytes into words; words must hold (bytes.size() + 1) / 2 entries. Returns that count.
quint16 PackHartBytes(std::span<const quint8> bytes, std::span<quint16> words);
// Unpacks bytes.size() bytes from words, which must hold (bytes.size() + 1) / 2 entries.
void UnpackHartBytes(std::span<const quint16> words, std::span<quint8> bytes);

// The same on ModuleImage: the first n of txBytes into txWords, and rxWords into the first n of
// rxBytes. n above 25 is clamped, so nothing is ever stored past the arrays.
quint16 PackHartBytes(quint16 n);
void UnpackHartBytes(quint16 n);
