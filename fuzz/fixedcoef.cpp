// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration's coefficient words as the tool writes them: a number in the range encodes to
// words that decode back to within one fraction step, truncated toward zero, and the virtual
// module reads the same number from them; a number outside the range (NaN and the infinities
// included) gives no words at all, never wrapped ones.
#include "fuzz/check.h"

#include "link/fixedcoef.h"
#include "sim/fixedpoint.h"

#include <cmath>
#include <cstring>

namespace {

// One fraction step, and the rounding of the double that holds it.
constexpr double Step = 1.0 / 65535 * (1 + 1e-9);

void checkNumber(double value)
{
    const std::optional<FixedWords> words = EncodeFixed(value);
    FUZZ_CHECK(words.has_value() == (std::fabs(value) < 32768.0));
    if (!words)
        return;
    const double decoded = DecodeFixed(*words);
    FUZZ_CHECK(std::fabs(decoded) <= std::fabs(value));
    FUZZ_CHECK(std::fabs(value) - std::fabs(decoded) < Step);
    FUZZ_CHECK(decoded == 0.0 || std::signbit(decoded) == std::signbit(value));
    FUZZ_CHECK(sim::decodeFixed({ words->high, words->low }) == decoded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= 4) {
        const FixedWords words { quint16(data[0] << 8 | data[1]), quint16(data[2] << 8 | data[3]) };
        const double decoded = DecodeFixed(words);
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
