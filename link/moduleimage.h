// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/registers.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>

// The last values read from, or about to be written to, the module's registers. Every screen
// works through the one global instance; nothing in it expires.
struct TModuleImage
{
    QString typeText;
    quint16 modbusAddress = 0;
    quint32 modbusBaud = 0;
    quint16 modbusParity = 0;
    quint16 typeCode = 0;
    quint8 numberLetter = 0;
    quint16 moduleNumber = 0;
    QString versionText;
    std::optional<QDate> manufactureDate;
    std::optional<QDate> calibrationDate;
    bool PassportUnlocked = false;
    quint16 moduleFlags = 0;
    quint16 dataFlags = 0;
    quint16 integrationTime = 0;
    quint16 inputMode = 0;
    quint16 outputMode = 0;
    quint16 currentValue = 0;
    quint16 hartVersion = 0;
    quint16 modemState = 0;
    quint16 slaveStatus = 0;
    quint16 pollingPeriod = 0;
    quint16 masterAddress = 0;
    quint16 retryCount = 0;
    quint16 slaveAddress = 0;
    std::array<quint16, HartDataWordsMax> txWords {};
    std::array<quint8, HartDataBytesMax> txBytes {};
    quint16 txCount = 0;
    quint16 commandNumber = 0;
    std::array<quint16, HartDataWordsMax> rxWords {};
    std::array<quint8, HartDataBytesMax> rxBytes {};
    quint16 rxCount = 0;
    quint16 rxStatus = 0;
};

extern TModuleImage ModuleImage;
