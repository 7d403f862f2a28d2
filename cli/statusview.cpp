#include "cli/statusview.h"

#include "link/hartio.h"
#include "link/moduleimage.h"

std::array<StatusFlagView, 4> StatusFlags()
{
    const TModuleImage &m = ModuleImage;
    return { {
        { QStringLiteral("Выход за диапазон"), bool(m.dataFlags & (1u << 0)) },
        { QStringLiteral("Данные недостоверны"), bool(m.dataFlags & (1u << 1)) },
        { QStringLiteral("Ошибка КС параметров"), bool(m.moduleFlags & (1u << 3)) },
        { QStringLiteral("Ошибка чтения АЦП"), bool(m.moduleFlags & (1u << 4)) },
    } };
}

QString ModemStateText()
{
    return ModemStateTexts[ModuleImage.modemState & ModemStateMask].toString();
}

QString HexWord(quint16 value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(4, u'0');
}
