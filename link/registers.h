// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The two Modbus functions the link library carries.
inline constexpr quint8 FunctionReadHoldingRegisters = 3;
inline constexpr quint8 FunctionWriteMultipleRegisters = 16;

// The module's holding registers, zero-based as passed to the link library. A block is always
// transferred as one transaction of its count, in address order.

// Identification and passport; 1 and 2 are written only after an unlock.
inline constexpr quint16 RegTypeCode = 0;
inline constexpr quint16 RegRegistrationNumber = 1;
inline constexpr quint16 RegManufactureDate = 2;
inline constexpr quint16 RegSoftwareVersion = 3;

// Input gain, input offset, output gain, output offset: two words each, high word first.
// Written only after an unlock.
inline constexpr quint16 RegCalibrationCoefficients = 8;
inline constexpr quint16 CalibrationCoefficientsCount = 8;

// The module's own link settings; the calibration date reads 0xFFFF during a calibration.
inline constexpr quint16 RegCalibrationDate = 256;
inline constexpr quint16 RegModbusAddress = 257;
inline constexpr quint16 RegModbusBaud = 258;
inline constexpr quint16 RegModbusParity = 259;

// Operating parameters block.
inline constexpr quint16 RegIntegrationTime = 272;
inline constexpr quint16 RegInputMode = 273;
inline constexpr quint16 RegOutputMode = 274;
inline constexpr quint16 OperatingParamsCount = 3;

// HART modem parameters: the version alone, then the block of three.
inline constexpr quint16 RegHartVersion = 288;
inline constexpr quint16 RegHartMasterAddress = 289;
inline constexpr quint16 RegHartPollingPeriod = 290;
inline constexpr quint16 RegHartRetryCount = 291;
inline constexpr quint16 HartParamsCount = 3;

// HART request: header block, data (two bytes per register), then the trigger.
inline constexpr quint16 RegHartSlaveAddress = 292;
inline constexpr quint16 RegHartCommandNumber = 293;
inline constexpr quint16 RegHartTxCount = 294;
inline constexpr quint16 HartRequestHeaderCount = 3;
inline constexpr quint16 RegHartTrigger = 295;
inline constexpr quint16 RegHartTxData = 304;

// HART reply: header block, then data (two bytes per register).
inline constexpr quint16 RegHartRxCount = 398;
inline constexpr quint16 RegHartRxStatus = 399;
inline constexpr quint16 HartReplyHeaderCount = 2;
inline constexpr quint16 RegHartRxData = 400;

// A HART data block is ceil(bytes / 2) registers long.
inline constexpr quint16 HartDataBytesMax = 25;
inline constexpr quint16 HartDataWordsMax = 13;

// HART modem status, read singly.
inline constexpr quint16 RegModemState = 768;
inline constexpr quint16 RegSlaveStatus = 769;

// Status block; 1024 alone is also the register the link probe reads.
inline constexpr quint16 RegModuleFlags = 1024;
inline constexpr quint16 RegDataFlags = 1025;
inline constexpr quint16 RegCurrentValue = 1026;
inline constexpr quint16 StatusBlockCount = 3;

// The flag bits the tool shows; the other bits of the two flag words are not used.
inline constexpr quint16 OutOfRangeBit = 1u << 0; // 1025: input outside its range
inline constexpr quint16 NotValidBit = 1u << 1; // 1025: data not valid
inline constexpr quint16 ChecksumErrorBit = 1u << 3; // 1024: parameter checksum error
inline constexpr quint16 AdcReadErrorBit = 1u << 4; // 1024: ADC read error

// Command registers.
inline constexpr quint16 RegRestart = 1911;
inline constexpr quint16 RegUnlock = 1912;

// The one value ever written to the command registers (restart, unlock, HART trigger).
inline constexpr quint16 CommandWord = 0xAAAA;
