// SPDX-License-Identifier: GPL-3.0-or-later
// The real libkalvex from the build, bound by name the way the tool binds it.
#pragma once

#include "kalvex/kalvex.h"

#include <QString>

// Loads libkalvex once per process and resolves the five entry points. nullptr when the
// library or any entry point is missing; `error` then says which.
const KalvexEntryPoints *loadKalvex(QString *error = nullptr);

// The library's optional frame listener; nullptr when the library or the entry point is missing.
kalvex_listen_frames_fn kalvexListenFrames();

// The library's optional sending of a read ahead; nullptr when the library or the entry point is
// missing.
kalvex_send_read_fn kalvexSendRead();
