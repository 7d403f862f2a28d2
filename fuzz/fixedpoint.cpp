// SPDX-License-Identifier: GPL-3.0-or-later
// The coefficient words: any number in the representable range encodes to words that decode
// back to within one fraction step, truncated toward zero, and so does any number decoded from
// a pair of words (which may come back one step smaller: the fraction is truncated after
// rounding to double). Numbers outside the range (infinities and NaN
// included) are encoded too: they must not stop the program.
#include "fuzz/check.h"

#include "sim/fixedpoint.h"

#include <cmath>
#include <cstring>

namespace {

// One fraction step, and the rounding of the double that holds it.
constexpr double Step = 1.0 / 65535 * (1 + 1e-9);

void checkNumber(double value)
{
    const sim::FixedWords words = sim::encodeFixed(value);
    if (!(std::fabs(value) < 32768.0))
        return;
    const double decoded = sim::decodeFixed(words);
    FUZZ_CHECK(std::fabs(decoded) <= std::fabs(value));
    FUZZ_CHECK(std::fabs(value) - std::fabs(decoded) < Step);
    FUZZ_CHECK(decoded == 0.0 || std::signbit(decoded) == std::signbit(value));
    const sim::FixedWords negated = sim::encodeFixed(-value);
    const uint32_t pattern = (uint32_t(words.high) << 16) | words.low;
    FUZZ_CHECK(((uint32_t(negated.high) << 16) | negated.low) == 0u - pattern);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= 4) {
        const sim::FixedWords words { uint16_t(data[0] << 8 | data[1]),
                                      uint16_t(data[2] << 8 | data[3]) };
        const double decoded = sim::decodeFixed(words);
        FUZZ_CHECK(std::fabs(decoded) <= 32768.0);
        checkNumber(decoded);
    }
    if (size >= 8) {
        double value;
        std::memcpy(&value, data, sizeof value);
        checkNumber(value);
    }
    return 0;
}
