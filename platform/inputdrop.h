// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

namespace platform {

// Makes the program drop mouse, key, wheel and touch input that the window system delivered
// while a BusyScope was open, instead of acting on it once the blocking work is over (a second
// click queued during a calibration reading must not take the next reading). Paint, timers and
// every other event pass untouched. Installed once, after the application object exists.
//
// Under X11 the server numbers its events by the last request it processed; at the end of the
// blocking work one round trip to the server marks where the work ended, and every input event
// numbered before that mark is dropped where it enters the program, however late it is read.
// Elsewhere the input queued by the end of the work is taken out of the queue unread: the
// thread's message queue on Windows, and the events posted to the program.
// A gesture begun before the work (a button pressed) may still end during it: its release
// passes, so that the button does not stay sunk; a gesture begun during the work is dropped
// whole.
void InstallInputDrop(QCoreApplication &application);

} // namespace platform
