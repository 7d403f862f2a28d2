// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>

// A password kept only as the squares of its five characters' codes (code page 1251, read as
// signed 8-bit numbers), so the tool holds no other form of it.
using PasswordTable = std::array<qint32, 5>;

struct PasswordTables
{
    PasswordTable passport;
    PasswordTable calibration;
};

// The tables in force: those the tool was built with, unless others were installed.
const PasswordTables &InstalledPasswordTables();
// Tests use passwords of their own.
void InstallPasswordTables(const PasswordTables &tables);

// Compares the squares of the first five characters of `text` with `table`. Past the end of the
// text a character counts as code 0, so a shorter text fails unless the table ends in zeros;
// characters after the fifth are not looked at.
bool MatchesPasswordTable(const QString &text, const PasswordTable &table);
