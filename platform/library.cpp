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

LibraryHandle openFile(const QString &path)
{
#ifdef _WIN32
    return LoadLibraryExW(reinterpret_cast<LPCWSTR>(path.utf16()), nullptr,
                          LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
#else
    return dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
#endif
}
} // namespace

LibraryHandle LoadLibraryByName(const QString &plainName)
{
    const QString fileName = fileNameOf(plainName);
    const QString besideExecutable = QFileInfo(ExecutablePath()).absolutePath() + u'/' + fileName;
    if (QFileInfo::exists(besideExecutable)) {
        if (LibraryHandle handle = openFile(besideExecutable))
            return handle;
    }
    // A bare name: the loader searches the system's folders, not the current directory.
    return openFile(fileName);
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
