// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/library.h"

#include "platform/executable.h"

#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace platform {
namespace {
QString fileNameOf(const QString &plainName)
{
#ifdef _WIN32
    return plainName + QStringLiteral(".dll");
#else
    return QStringLiteral("lib") + plainName + QStringLiteral(".so");
#endif
}

QString &lastLoadError()
{
    static QString error;
    return error;
}

LibraryHandle openFile(const QString &path)
{
#ifdef _WIN32
    LibraryHandle handle = LoadLibraryExW(reinterpret_cast<LPCWSTR>(path.utf16()), nullptr,
                                          LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!handle)
        lastLoadError() = QStringLiteral("код %1").arg(GetLastError());
    return handle;
#else
    LibraryHandle handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *error = dlerror();
        lastLoadError() = error ? QString::fromLocal8Bit(error) : QString();
    }
    return handle;
#endif
}
} // namespace

QString LibraryPathBesideExecutable(const QString &plainName)
{
    return QFileInfo(ExecutablePath()).absolutePath() + u'/' + fileNameOf(plainName);
}

QString LastLibraryLoadError()
{
    return lastLoadError();
}

LibraryHandle LoadLibraryByName(const QString &plainName)
{
    lastLoadError().clear();
    const QString besideExecutable = LibraryPathBesideExecutable(plainName);
    if (QFileInfo::exists(besideExecutable)) {
        if (LibraryHandle handle = openFile(besideExecutable))
            return handle;
        // The file that is there says why; the system's search below would only add that it
        // found none.
        const QString error = lastLoadError();
        if (LibraryHandle handle = openFile(fileNameOf(plainName))) {
            lastLoadError().clear();
            return handle;
        }
        lastLoadError() = error;
        return nullptr;
    }
    // A bare name: the loader searches the system's folders, not the current directory. Not
    // finding it there is no error of a file.
    LibraryHandle handle = openFile(fileNameOf(plainName));
    lastLoadError().clear();
    return handle;
}

void *ResolveSymbol(LibraryHandle library, const char *name)
{
    if (!library)
        return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

} // namespace platform
