// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The module's holding registers through the link library. Every transaction is tried up to
// ModbusParams.TryCount times; its outcome goes to the link-state sink (0 on success, the last
// try's code after the last failure, never per try), and a final failure raises ECommError.

// Most registers one read can ask for: the read receives into a buffer of its own this large.
inline constexpr quint16 MaxReadCount = 256;

// Function 3. On success copies exactly count values into dest; on failure dest is untouched.
// More than MaxReadCount registers is refused with Exception before anything is sent.
void ReadRegisters(quint16 first, quint16 count, quint16 *dest);
quint16 ReadRegister(quint16 reg);

// Function 16, also for a single register.
void WriteRegisters(quint16 first, quint16 count, const quint16 *src);
void WriteRegister(quint16 reg, quint16 value);

// Unlocks the module for one protected write, then writes. A failed unlock raises its own
// error and the data are not sent.
void UnlockAndWriteRegisters(quint16 first, quint16 count, const quint16 *src);
void UnlockAndWriteRegister(quint16 reg, quint16 value);

// Sends the restart command, shows the link as absent (code 14) and blocks for
// ModbusParams.RestartDelay while the module comes back. A failed command raises at once.
void RestartModule();
