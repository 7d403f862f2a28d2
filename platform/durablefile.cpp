// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/durablefile.h"

#include <QFile>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace platform {

QString AppendDurably(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
        return out.errorString();
    // flush() only hands Qt's buffer to the system; the sync below is what waits for the disk.
    if (out.write(bytes) != bytes.size() || !out.flush())
        return out.errorString();
#ifdef _WIN32
    const bool synced = _commit(out.handle()) == 0;
#else
    const bool synced = fsync(out.handle()) == 0;
#endif
    // QFile did not make the sync call, so its error text would not describe this failure; a fixed
    // reason is returned instead.
    if (!synced)
        return QStringLiteral("данные не записаны на диск");
    return {};
}

} // namespace platform
