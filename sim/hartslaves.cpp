#include "sim/hartslaves.h"

#include <bit>

namespace sim {

namespace {

constexpr uint8_t ManufacturerId = 0x3F;
constexpr uint8_t DeviceType = 0x51;
constexpr uint8_t UnitMilliampere = 39;

std::vector<uint8_t> identity(uint8_t address)
{
    return { 254, ManufacturerId, DeviceType, 5, 5, 1, 1, 0x08, 0x00, 0x28, 0x00, address };
}

std::vector<uint8_t> primaryVariable(uint8_t address)
{
    const float milliampere = 4.0f + float(address);
    const auto bits = std::bit_cast<uint32_t>(milliampere);
    return { UnitMilliampere, uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8),
             uint8_t(bits) };
}

} // namespace

HartAnswer answerHart(uint16_t presentMask, uint8_t address, uint8_t command)
{
    if (address > 15 || (presentMask & (1u << address)) == 0)
        return { hartstatus::NoAnswer, {} };
    switch (command) {
    case 0:
        return { hartstatus::Ok, identity(address) };
    case 1:
        return { hartstatus::Ok, primaryVariable(address) };
    default:
        return { hartstatus::CommandNotImplemented, {} };
    }
}

} // namespace sim
