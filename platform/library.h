// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform {

using LibraryHandle = void *;

// Loads the library given by its plain name ("kalvex" is kalvex.dll on Windows, libkalvex.so
// elsewhere) from the executable's own folder first, then through the system's
// ordinary search; never from the current directory. Null when it cannot be loaded. The
// library stays loaded until the process ends.
LibraryHandle LoadLibraryByName(const QString &plainName);

// The file LoadLibraryByName looks for first: `plainName`'s file in the executable's folder.
QString LibraryPathBesideExecutable(const QString &plainName);

// The loader's words for why the last LoadLibraryByName failed on a file that is there (wrong
// architecture, a library it needs is missing); empty when the call found no file at all or
// succeeded.
QString LastLibraryLoadError();

// Address of an exported symbol, or null when the library has none of that name.
void *ResolveSymbol(LibraryHandle library, const char *name);

} // namespace platform
