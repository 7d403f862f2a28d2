// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/executable.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif

namespace platform {
namespace {
// An empty override means none is set, so tests clear it by setting an empty path.
QString &overriddenPath()
{
    static QString path;
    return path;
}
} // namespace

QString ExecutablePath()
{
    if (!overriddenPath().isEmpty())
        return overriddenPath();
#ifdef _WIN32
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return QString::fromWCharArray(buffer, int(length));
#else
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the returned length bounds the text; on failure it
    // returns -1, which gives an empty path here, as a length of 0 does.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? QString::fromLocal8Bit(buffer, length) : QString();
#endif
}

void OverrideExecutablePath(const QString &path)
{
    overriddenPath() = path;
}

} // namespace platform
