// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <optional>

// Registers 8..15 hold four numbers of two words each, high word first: a signed fixed-point
// value with 16 integer bits and a fraction word scaled by 65535 (not 65536), a negative number
// as the two's complement of the 32-bit pattern.
struct FixedWords
{
    quint16 high = 0;
    quint16 low = 0;
    friend bool operator==(const FixedWords &, const FixedWords &) = default;
};

// Magnitudes of 32768 and above, NaN and the infinities have no such pattern and give nothing:
// a wrapped pattern would make the module compute with some other number.
std::optional<FixedWords> EncodeFixed(double value);

// The number a pattern stands for.
double DecodeFixed(FixedWords words);
