// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kalvex/kalvex.h"

#include <QString>

#include <optional>

// The entry points of the link library, bound once at start-up. A read sent ahead and not
// claimed (readahead.h) is ended first: the caller is about to use the link.
const KalvexEntryPoints &LinkLibrary();

// Binds entry points directly: the start-up binding uses it, and tests bind an in-process
// module through it. A library bound this way describes no failures until
// BindLinkFailureDescription is called.
void BindLinkLibrary(const KalvexEntryPoints &entryPoints);

// Puts another transaction entry point in the place of the bound one and returns the one it
// replaced; the rest of the binding, the description of failures included, stays. The traffic
// monitor listens to the link this way.
invoke_modb_fn ReplaceTransactionEntryPoint(invoke_modb_fn transaction);

// Binds the library's optional description of its last failure (kalvex_last_error); nullptr
// when it offers none, as the maker's library does.
void BindLinkFailureDescription(kalvex_last_error_fn describe);

// Binds the library's optional listener of the bytes on the wire (kalvex_listen_frames);
// nullptr when it offers none. Binding entry points anew forgets it.
void BindFrameListener(kalvex_listen_frames_fn listen);

// Binds the library's optional sending of a read without waiting for its reply
// (kalvex_send_read); nullptr when it offers none. Binding entry points anew forgets it.
void BindReadSender(kalvex_send_read_fn send);

// Sends a read of `count` registers from `first` at `station` through the bound library and
// returns at once (kalvex_send_read); false, and nothing sent, when the library offers no such
// sending or did not send. The library's next invoke_modb of exactly that read takes the reply.
bool SendReadWithoutWaiting(quint8 station, quint16 first, quint16 count);

// Hands each transaction's frames to `listener` (nullptr: to no one any more) through the bound
// library; false, and nothing set, when the library offers no listener.
bool ListenToFrames(kalvex_frame_listener_fn listener, void *context);

// Whether the bound library describes its failures. Only such a library (ours) gives the
// codes above 17 a meaning of their own.
bool LinkLibraryDescribesFailures();

// Why the library's last call failed on the port; nothing when the library offers no
// description or has none to give.
std::optional<KalvexFailure> LastLinkFailure();

// The line under "Не найдена библиотека kalvex.dll!": which file was looked for and where
// (`path`, beside the executable, then the system's library folders), or why the file that is
// there did not load (`loadError`, the loader's words; empty when no file was found).
QString MissingLibraryText(const QString &path, const QString &loadError);

// Loads the link library and binds its five entry points, and the description of failures and
// the frame listener when the library has them. On failure shows one message (no owner, caption
// "Ошибка!") and returns false.
bool LoadLinkLibrary();

// Opens the serial port; on success sets the library's answer time-out to
// ModbusParams.Timeout. On failure shows "Невозможно открыть <port>" and returns false; when
// the library says why, the reason and its remedy follow on a second line.
bool OpenPort(const QString &portName, qint32 baud, quint8 parity);

// OpenPort without the message: for going back to the port in force after another failed.
bool OpenPortQuietly(const QString &portName, qint32 baud, quint8 parity);

// How many times a port has been opened, or tried, in this run. Each opening may put another
// module (or none) at the other end: what was known of the module before is not known after.
quint64 PortOpenings();
