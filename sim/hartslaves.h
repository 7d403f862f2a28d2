// SPDX-License-Identifier: GPL-3.0-or-later
// The HART devices on the module's loop: which answer, and what they answer.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// Register 399 after an exchange: the slave's two status bytes (response code in the low byte,
// field device status in the high byte), or all ones when no slave answered.
namespace hartstatus {
inline constexpr uint16_t Ok = 0x0000;
inline constexpr uint16_t CommandNotImplemented = 0x0040;
inline constexpr uint16_t NoAnswer = 0xFFFF;
} // namespace hartstatus

struct HartAnswer
{
    uint16_t status = hartstatus::NoAnswer;
    std::vector<uint8_t> data;
};

// Slaves whose bit is set in `presentMask` answer the universal commands 0 (identity), 1
// (primary variable: slave address + 4.0 mA), 2 (that loop current and its percent of range),
// 3 (the current and four variables: the same mA, 25 °C, 1.013 bar, the percent), 12 (message
// "VK280 SIM SLAVE nn") and 13 (tag "SLAVEnn", descriptor "VIRTUAL DEVICE", date 15.03.2024);
// other commands get "command not implemented".
HartAnswer answerHart(uint16_t presentMask, uint8_t address, uint8_t command);

} // namespace sim
