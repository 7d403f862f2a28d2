// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/oserror.h"

#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform {

QString OsErrorText(int error)
{
    switch (error) {
    case 0:
        return QStringLiteral("неизвестная ошибка");
    // EDQUOT (an exceeded quota) reads as no space, since the user can act on it the same way. It
    // sits under #ifdef because not every platform defines it.
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("на диске нет места");
    case ENOENT:
        return QStringLiteral("нет такого файла или папки");
    case ENOTDIR:
        return QStringLiteral("нет такой папки");
    case EACCES:
    // EPERM and EACCES both read as no access.
    case EPERM:
        return QStringLiteral("нет доступа");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return QStringLiteral("устройство или файл заняты");
    case EFBIG:
        return QStringLiteral("файл слишком большой");
    case EISDIR:
        return QStringLiteral("это папка, а не файл");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    default:
        // The system's text, in whatever language it speaks: better than no reason.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

void IgnoreFileSizeSignal()
{
#ifdef SIGXFSZ
    // With the signal ignored, a write past the size limit fails with EFBIG, which OsErrorText
    // turns into "файл слишком большой". Platforms without SIGXFSZ do nothing here.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace platform
