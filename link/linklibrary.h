#pragma once

#include "kalvex/kalvex.h"

#include <QString>

// The entry points of the link library, bound once at start-up.
const KalvexEntryPoints &LinkLibrary();

// Binds entry points directly: the start-up binding uses it, and tests bind an in-process
// module through it.
void BindLinkLibrary(const KalvexEntryPoints &entryPoints);

// Loads the link library and binds its five entry points. On failure shows one message
// (no owner, caption "Ошибка!") and returns false.
bool LoadLinkLibrary();

// Opens the serial port; on success sets the library's answer time-out to
// ModbusParams.Timeout. On failure shows "Невозможно открыть <port>" and returns false.
bool OpenPort(const QString &portName, qint32 baud, quint8 parity);

// OpenPort without the message: for going back to the port in force after another failed.
bool OpenPortQuietly(const QString &portName, qint32 baud, quint8 parity);
