// SPDX-License-Identifier: GPL-3.0-or-later
// The module's holding registers: which addresses exist, how they may be accessed, which writes
// need the unlock word, and which survive a restart in the module's EEPROM.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

enum Access : uint8_t { Read = 1, Write = 2, ReadWrite = Read | Write };

struct RegisterRange
{
    uint16_t first;
    uint16_t last;
    uint8_t access;
    bool protectedWrite;
    bool nonVolatile;
};

namespace reg {
inline constexpr uint16_t TypeCode = 0;
inline constexpr uint16_t RegistrationNumber = 1;
inline constexpr uint16_t ManufactureDate = 2;
inline constexpr uint16_t SoftwareVersion = 3;
inline constexpr uint16_t Coefficients = 8;
inline constexpr uint16_t CalibrationDate = 256;
inline constexpr uint16_t Station = 257;
inline constexpr uint16_t Baud = 258;
inline constexpr uint16_t Parity = 259;
inline constexpr uint16_t IntegrationTime = 272;
inline constexpr uint16_t InputMode = 273;
inline constexpr uint16_t OutputMode = 274;
inline constexpr uint16_t HartVersion = 288;
inline constexpr uint16_t HartMasterAddress = 289;
inline constexpr uint16_t HartPollingPeriod = 290;
inline constexpr uint16_t HartRetryCount = 291;
inline constexpr uint16_t HartSlaveAddress = 292;
inline constexpr uint16_t HartCommand = 293;
inline constexpr uint16_t HartRequestCount = 294;
inline constexpr uint16_t HartTrigger = 295;
inline constexpr uint16_t HartRequestData = 304;
inline constexpr uint16_t HartReplyCount = 398;
inline constexpr uint16_t HartReplyStatus = 399;
inline constexpr uint16_t HartReplyData = 400;
inline constexpr uint16_t HartModemState = 768;
inline constexpr uint16_t HartSlaveMask = 769;
inline constexpr uint16_t ModuleFlags = 1024;
inline constexpr uint16_t DataFlags = 1025;
inline constexpr uint16_t CurrentValue = 1026;
inline constexpr uint16_t Restart = 1911;
inline constexpr uint16_t Unlock = 1912;

inline constexpr uint16_t CommandWord = 0xAAAA;
inline constexpr uint16_t HartDataRegisters = 13;
inline constexpr uint16_t Last = Unlock;
} // namespace reg

inline constexpr auto registerMap = std::to_array<RegisterRange>({
    { reg::TypeCode, reg::TypeCode, Read, false, true },
    { reg::RegistrationNumber, reg::ManufactureDate, ReadWrite, true, true },
    { reg::SoftwareVersion, reg::SoftwareVersion, Read, false, true },
    { reg::Coefficients, reg::Coefficients + 7, Write, true, true },
    { reg::CalibrationDate, reg::Parity, ReadWrite, false, true },
    { reg::IntegrationTime, reg::OutputMode, ReadWrite, false, true },
    { reg::HartVersion, reg::HartVersion, Read, false, false },
    { reg::HartMasterAddress, reg::HartRetryCount, ReadWrite, false, true },
    { reg::HartSlaveAddress, reg::HartTrigger, Write, false, false },
    { reg::HartRequestData, reg::HartRequestData + reg::HartDataRegisters - 1, Write, false,
      false },
    { reg::HartReplyCount, reg::HartReplyStatus, Read, false, false },
    { reg::HartReplyData, reg::HartReplyData + reg::HartDataRegisters - 1, Read, false, false },
    { reg::HartModemState, reg::HartSlaveMask, Read, false, false },
    { reg::ModuleFlags, reg::CurrentValue, Read, false, false },
    { reg::Restart, reg::Restart, Write, false, false },
    { reg::Unlock, reg::Unlock, Write, false, false },
});

// The range holding `address`, or nullptr when the module has no such register.
const RegisterRange *findRegister(uint16_t address);

// Whether the module takes `value` into `address` from a write request. Settings accept only
// the values the module can work with; the command registers accept only the command word.
bool acceptsValue(uint16_t address, uint16_t value);

} // namespace sim
