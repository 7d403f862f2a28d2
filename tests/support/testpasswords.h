// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "service/passwordtables.h"

// The tests' own passwords in place of the built ones: the passport password "Ёж 9z" (with a
// blank, code 0x20) and the calibration password "Cal-5". Squares as scripts/password-squares
// prints them.
inline const QString TestPassportPassword = QStringLiteral("Ёж 9z");
inline const QString TestCalibrationPassword = QStringLiteral("Cal-5");

inline void InstallTestPasswords()
{
    InstallPasswordTables({ { 7744, 676, 1024, 3249, 14884 }, { 4489, 9409, 11664, 2025, 2809 } });
}
