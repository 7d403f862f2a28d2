// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultcode.h"

#include "kalvex/kalvex.h"

#include <cerrno>
#include <modbus.h>

namespace kalvex {

int32_t resultCodeForError(int error)
{
    constexpr int firstException = 1;
    constexpr int lastException = 8;
    if (error >= MODBUS_ENOBASE + firstException && error <= MODBUS_ENOBASE + lastException)
        return error - MODBUS_ENOBASE;
    switch (error) {
    // A gateway's word for a module that did not answer on its line.
    case EMBXGTAR:
    case ETIMEDOUT:
        return KALVEX_NO_ANSWER;
    case EMBBADCRC:
        return KALVEX_CRC_ERROR;
    default:
        break;
    }
    // Everything else libmodbus numbers from its own base is about the reply's content;
    // plain errno values come from the device.
    return error >= MODBUS_ENOBASE ? KALVEX_BAD_REPLY : KALVEX_LINK_FAILURE;
}

} // namespace kalvex
