#include "link/commerror.h"

#include "kalvex/kalvex.h"

static_assert(LinkNoAnswer == KALVEX_NO_ANSWER);

QString CommErrorText(qint32 code)
{
    switch (code) {
    case KALVEX_NO_ANSWER:
        return QStringLiteral("Нет ответа!");
    case KALVEX_UNSUPPORTED_FUNCTION:
        return QStringLiteral("Функция не поддерживается библиотекой!");
    case KALVEX_BUFFER_TOO_SMALL:
        return QStringLiteral("Не хватает буфера данных!");
    case KALVEX_CRC_ERROR:
        return QStringLiteral("Ошибка CRC!");
    default:
        break;
    }
    if (code >= 1 && code <= qint32(ModbusExceptionTexts.size()))
        return ModbusExceptionTexts[code - 1].toString();
    return QStringLiteral("Неизвестная ошибка связи!");
}
