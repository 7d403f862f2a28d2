// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// The operating parameters a module had before a calibration set its own (2000 ms, input and
// output 0..20 mA), so that the engineer can give them back.
struct OperatingModes
{
    quint16 integrationTime = 0;
    quint16 inputMode = 0;
    quint16 outputMode = 0;
};

// Reads registers 272..274 (through ModuleImage). Raises ECommError.
OperatingModes ReadModesInForce();

// Writes the modes back exactly as they were read, then restarts the module so that they take
// effect, as the main window's "Записать" does. A link failure raises ECommError with the
// operating parameters' write prefix.
void RestoreModes(const OperatingModes &modes);

// "время интегрирования 100 мс, вход «4 .. 20 мА», выход «выключен»"; a value no mode has is
// given as its number.
QString ModesText(const OperatingModes &modes);
