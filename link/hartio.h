// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <array>
#include <functional>

// The HART transactions of the module, through ModuleImage. Each raises ECommError on a link
// failure; a sequence stops there, and what was written before stays written.

// Writes 292..294 (slaveAddress, commandNumber, txCount), then the packed txBytes from 304 when
// txCount is above 0, then the trigger word to 295. The module sends the request on its own;
// nothing here waits for the reply. `headerWritten` runs once the first write has succeeded.
void SendHartCommand(const std::function<void()> &headerWritten = {});

// Reads 398..399 into rxCount and rxStatus, then for 1..25 bytes the data from 400 into
// rxWords and rxBytes. A count above 25 raises Exception after rxCount and rxStatus are stored
// and before any data is read.
void ReadHartResponse();

// Reads 288 into hartVersion, then 289..291 into masterAddress, pollingPeriod and retryCount.
// Nothing is stored unless both reads succeed.
void ReadHartParams();

// Writes masterAddress, pollingPeriod and retryCount to 289..291 in one transaction.
void WriteHartParams();

// Reads 768 into modemState, then 769 into slaveStatus: two transactions, in this order.
void ReadHartModemStatus();

// The modem state as shown, by the two low bits of register 768; its other bits are not shown.
inline constexpr std::array<QStringView, 4> ModemStateTexts {
    u"ГОТОВ",
    u"ЗАНЯТ",
    u"ПОЛЛИНГ",
    u"НЕИЗВЕСТНОЕ (ОШИБКА)!",
};
inline constexpr quint16 ModemStateMask = 3;
inline constexpr quint16 ModemReady = 0;
inline constexpr quint16 ModemBusy = 1;
inline constexpr quint16 ModemPolling = 2;
