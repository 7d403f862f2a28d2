#pragma once

#include <QString>

namespace platform {

using LibraryHandle = void *;

// Platform file name of a library given by its plain name: "kalvex" is kalvex.dll on Windows
// and libkalvex.so elsewhere.
QString LibraryFileName(const QString &plainName);

// Loads the library from the executable's own folder first, then through the system's
// ordinary search; never from the current directory. Null when it cannot be loaded. The
// library stays loaded until the process ends.
LibraryHandle LoadLibraryByName(const QString &plainName);

// Address of an exported symbol, or null when the library has none of that name.
void *ResolveSymbol(LibraryHandle library, const char *name);

} // namespace platform
