// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Block transfers between the module and ModuleImage that more than one screen uses. Each
// raises ECommError on a link failure, and then leaves the image fields as they were.

// Registers 1024..1026 into moduleFlags, dataFlags and currentValue.
void ReadModuleStatus();

// Registers 272..274 into integrationTime, inputMode and outputMode.
void ReadOperatingParams();
// Sends the read of registers 272..274 ahead (readahead.h): the next ReadOperatingParams takes
// its answer as its first try.
void SendOperatingParamsReadAhead();

// integrationTime, inputMode and outputMode into registers 272..274, without unlocking.
void WriteOperatingParams();

// What a failed read or write of the operating parameters says before the link's own message.
inline const QString ReadOperatingParamsFailed
    = QStringLiteral("Считать параметры модуля не удалось!\nПричина: ");
inline const QString WriteOperatingParamsFailed
    = QStringLiteral("Записать параметры модуля не удалось!\nПричина: ");

// Checks new operating parameters (a mode of -1 is none chosen; the time as typed) and gives
// the integration time. The first failed check raises Exception with its message.
quint16 CheckOperatingParams(int inputMode, int outputMode, const QString &integrationTime);

// CheckOperatingParams, then stores the values in ModuleImage and writes them; a failed check
// stores and writes nothing.
void WriteCheckedOperatingParams(int inputMode, int outputMode, const QString &integrationTime);
