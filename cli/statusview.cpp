// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/statusview.h"

#include "link/hartio.h"
#include "link/moduleimage.h"
#include "link/registers.h"

std::array<StatusFlagView, 4> StatusFlags()
{
    // Reads the global module image as the last reads left it, so the status registers must have
    // been read first or the flags are stale.
    const TModuleImage &m = ModuleImage;
    return { {
        { QStringLiteral("Выход за диапазон"), bool(m.dataFlags & OutOfRangeBit) },
        { QStringLiteral("Данные недостоверны"), bool(m.dataFlags & NotValidBit) },
        { QStringLiteral("Ошибка КС параметров"), bool(m.moduleFlags & ChecksumErrorBit) },
        { QStringLiteral("Ошибка чтения АЦП"), bool(m.moduleFlags & AdcReadErrorBit) },
    } };
}

QString ModemStateText()
{
    return ModemStateTexts[ModuleImage.modemState & ModemStateMask].toString();
}

QString HexWord(quint16 value)
{
    // The hex digits are zero-padded to four: 0x1F gives "0x001F". A quint16 never needs more than
    // four digits.
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(4, u'0');
}
