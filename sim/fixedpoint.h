// SPDX-License-Identifier: GPL-3.0-or-later
// The module's coefficient numbers: signed 16.16 fixed point whose fraction word is scaled by
// 65535 (not 65536), negatives as the two's complement of the 32-bit pattern, high word first.
#pragma once

#include <cstdint>

namespace sim {

struct FixedWords
{
    uint16_t high;
    uint16_t low;
};

double decodeFixed(FixedWords words);
FixedWords encodeFixed(double value);

} // namespace sim
