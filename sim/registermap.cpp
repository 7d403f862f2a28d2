// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/registermap.h"

#include <algorithm>

namespace sim {

namespace {

bool validBaud(uint16_t baudBy100)
{
    // Speeds in hundreds of baud, from 2400 to 115200, with 28800 among them.
    constexpr std::array<uint16_t, 8> rates { 24, 48, 96, 192, 288, 384, 576, 1152 };
    return std::find(rates.begin(), rates.end(), baudBy100) != rates.end();
}

bool validIntegrationTime(uint16_t ms)
{
    // 10, 20, or 100 to 2000 in steps of 100: 50 and 150 are refused, 1200 is accepted.
    return ms == 10 || ms == 20 || (ms >= 100 && ms <= 2000 && ms % 100 == 0);
}

} // namespace

const RegisterRange *findRegister(uint16_t address)
{
    // A linear scan; the map's ranges do not overlap, so at most one matches, and a gap such as
    // 4..7 gives nullptr.
    for (const RegisterRange &range : registerMap) {
        if (address >= range.first && address <= range.last)
            return &range;
    }
    return nullptr;
}

bool acceptsValue(uint16_t address, uint16_t value)
{
    switch (address) {
    case reg::Station:
        return value >= 1 && value <= 247;
    case reg::Baud:
        return validBaud(value);
    case reg::Parity:
        return value <= 2;
    case reg::IntegrationTime:
        return validIntegrationTime(value);
    case reg::InputMode:
        return value <= 1;
    case reg::OutputMode:
        return value <= 2;
    case reg::HartMasterAddress:
        return value <= 1;
    case reg::HartPollingPeriod:
        return value >= 1 && value <= 255;
    case reg::HartRetryCount:
        return value >= 3 && value <= 20;
    case reg::HartSlaveAddress:
        return value <= 15;
    case reg::HartCommand:
        return value <= 255;
    case reg::HartRequestCount:
        return value <= 25;
    case reg::HartTrigger:
    case reg::Restart:
    case reg::Unlock:
        return value == reg::CommandWord;
    default:
        // Any other address takes any value; whether it exists or may be written is not checked
        // here.
        return true;
    }
}

} // namespace sim
