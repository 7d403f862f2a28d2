// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/passwordtables.h"

#include "platform/codepage.h"

namespace {
PasswordTables &installed()
{
    // Built from the compiled-in tables on the first call; an install replaces them for the rest
    // of the run, and references already handed out see the new values.
    static PasswordTables tables { { VK_PASSPORT_TABLE }, { VK_CALIBRATION_TABLE } };
    return tables;
}
} // namespace

const PasswordTables &InstalledPasswordTables()
{
    return installed();
}

void InstallPasswordTables(const PasswordTables &tables)
{
    installed() = tables;
}

bool MatchesPasswordTable(const QString &text, const PasswordTable &table)
{
    const QByteArray codes = platform::ToCp1251(text);
    for (qsizetype k = 0; k < qsizetype(table.size()); ++k) {
        // Each byte is sign-extended, so a byte above 127 counts as negative. For example, 'A' is
        // 65 and must match 4225.
        const qint32 code = k < codes.size() ? qint8(codes[k]) : 0;
        if (code * code != table[k])
            return false;
    }
    return true;
}
