// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/hartslaves.h"

#include <bit>
#include <string>

namespace sim {

namespace {

constexpr uint8_t ManufacturerId = 0x3F;
constexpr uint8_t DeviceType = 0x51;
constexpr uint8_t UnitMilliampere = 39;
constexpr uint8_t UnitCelsius = 32;
constexpr uint8_t UnitBar = 7;
constexpr uint8_t UnitPercent = 57;

constexpr float LoopStartMa = 4.0f;
constexpr float LoopSpanMa = 16.0f;
constexpr float SensorTemperature = 25.0f;
constexpr float AmbientPressure = 1.013f;

// Tag, descriptor and date a slave was configured with: 15.03.2024, the year counted from 1900.
constexpr uint8_t ConfigDay = 15;
constexpr uint8_t ConfigMonth = 3;
constexpr uint8_t ConfigYear = 124;

// Appends the float's IEEE 754 bit pattern most significant byte first; 4.0f, for example, gives
// the bytes 40 80 00 00.
void appendFloat(std::vector<uint8_t> &data, float value)
{
    const auto bits = std::bit_cast<uint32_t>(value);
    data.insert(data.end(),
                { uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits) });
}

// HART packed ASCII: four 6-bit characters in three bytes, blank-padded to `length` characters
// (a multiple of 4). Only the characters ' '..'_' survive the packing.
void appendPackedAscii(std::vector<uint8_t> &data, std::string text, size_t length)
{
    // resize truncates a longer text as well as padding a shorter one, so exactly length * 3 / 4
    // bytes are appended: 32 characters give 24 bytes, 8 give 6.
    text.resize(length, ' ');
    for (size_t i = 0; i < length; i += 4) {
        uint32_t group = 0;
        for (size_t j = 0; j < 4; ++j)
            group = group << 6 | (uint8_t(text[i + j]) & 0x3F);
        data.insert(data.end(), { uint8_t(group >> 16), uint8_t(group >> 8), uint8_t(group) });
    }
}

std::string twoDigits(uint8_t value)
{
    // Two decimal digits for 0..99, e.g. 7 gives "07"; answerHart passes only addresses 0..15.
    return std::string(1, char('0' + value / 10)) + char('0' + value % 10);
}

// The loop current of a slave: 4 mA plus its address.
float loopCurrent(uint8_t address)
{
    // Address 3, for example, gives 7.0 mA, which the percent answers report as (7 - 4) / 16 * 100
    // = 18.75.
    return LoopStartMa + float(address);
}

std::vector<uint8_t> identity(uint8_t address)
{
    // Only the final byte, the slave's address, differs from slave to slave.
    return { 254, ManufacturerId, DeviceType, 5, 5, 1, 1, 0x08, 0x00, 0x28, 0x00, address };
}

std::vector<uint8_t> primaryVariable(uint8_t address)
{
    // One unit byte, then the current as four bytes: five bytes in all.
    std::vector<uint8_t> data { UnitMilliampere };
    appendFloat(data, loopCurrent(address));
    return data;
}

std::vector<uint8_t> currentAndPercent(uint8_t address)
{
    std::vector<uint8_t> data;
    appendFloat(data, loopCurrent(address));
    appendFloat(data, (loopCurrent(address) - LoopStartMa) / LoopSpanMa * 100.0f);
    return data;
}

std::vector<uint8_t> dynamicVariables(uint8_t address)
{
    // The current alone, then four unit-and-float pairs, 24 bytes in all; the first and last
    // variables follow the address as in commands 1 and 2.
    std::vector<uint8_t> data;
    appendFloat(data, loopCurrent(address));
    data.push_back(UnitMilliampere);
    appendFloat(data, loopCurrent(address));
    data.push_back(UnitCelsius);
    appendFloat(data, SensorTemperature);
    data.push_back(UnitBar);
    appendFloat(data, AmbientPressure);
    data.push_back(UnitPercent);
    appendFloat(data, (loopCurrent(address) - LoopStartMa) / LoopSpanMa * 100.0f);
    return data;
}

std::vector<uint8_t> message(uint8_t address)
{
    std::vector<uint8_t> data;
    // The 18 characters are padded to 32, giving 24 bytes.
    appendPackedAscii(data, "VK280 SIM SLAVE " + twoDigits(address), 32);
    return data;
}

std::vector<uint8_t> tagDescriptorDate(uint8_t address)
{
    std::vector<uint8_t> data;
    appendPackedAscii(data, "SLAVE" + twoDigits(address), 8);
    appendPackedAscii(data, "VIRTUAL DEVICE", 16);
    // Six tag bytes, twelve descriptor bytes and these three date bytes make 21.
    data.insert(data.end(), { ConfigDay, ConfigMonth, ConfigYear });
    return data;
}

} // namespace

HartAnswer answerHart(uint16_t presentMask, uint8_t address, uint8_t command)
{
    // The range check comes before the shift, keeping it inside the 16-bit mask and defined for
    // any byte-sized address.
    if (address > 15 || (presentMask & (1u << address)) == 0)
        return { hartstatus::NoAnswer, {} };
    // Every answer is built afresh from the address; nothing is kept between calls.
    switch (command) {
    case 0:
        return { hartstatus::Ok, identity(address) };
    case 1:
        return { hartstatus::Ok, primaryVariable(address) };
    case 2:
        return { hartstatus::Ok, currentAndPercent(address) };
    case 3:
        return { hartstatus::Ok, dynamicVariables(address) };
    case 12:
        return { hartstatus::Ok, message(address) };
    case 13:
        return { hartstatus::Ok, tagDescriptorDate(address) };
    default:
        return { hartstatus::CommandNotImplemented, {} };
    }
}

} // namespace sim
