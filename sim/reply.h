// SPDX-License-Identifier: GPL-3.0-or-later
// What the module does with one request: values (for a read), a plain acknowledgement (for a
// write), an exception code, or nothing at all while it restarts.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace sim {

struct Reply
{
    enum class Kind { Ok, Exception, Silent };

    Kind kind = Kind::Silent;
    uint8_t exceptionCode = 0;
    std::vector<uint16_t> values;

    static Reply ok(std::vector<uint16_t> values = {})
    {
        return { Kind::Ok, 0, std::move(values) };
    }
    static Reply exception(uint8_t code) { return { Kind::Exception, code, {} }; }
    static Reply silent() { return {}; }
};

namespace exception {
inline constexpr uint8_t IllegalFunction = 1;
inline constexpr uint8_t IllegalAddress = 2;
inline constexpr uint8_t IllegalValue = 3;
inline constexpr uint8_t DeviceFailure = 4;
inline constexpr uint8_t DeviceBusy = 6;
} // namespace exception

} // namespace sim
