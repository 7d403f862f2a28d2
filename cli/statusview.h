// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>

// The status the window's poll shows, from ModuleImage, for status and watch.

struct StatusFlagView
{
    QString label; // the window's label
    bool set = false;
};

// The four flags in the order of the window's labels: out of range, data not valid (register
// 1025), parameter checksum error, ADC read error (register 1024).
std::array<StatusFlagView, 4> StatusFlags();

// The modem state text of register 768.
QString ModemStateText();

// A register word as 0x plus four upper-case hexadecimal digits.
QString HexWord(quint16 value);
