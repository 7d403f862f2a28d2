// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// A read of registers sent as soon as the port is open, before the window that shows its answer
// is built and painted: on a slow line its round trip overlaps that work instead of following it.
// The link library sends it and keeps its reply for the next call that asks for exactly the same
// registers (kalvex_send_read); that call is the first try of the register read that claims it.
// Any other use of the link first ends it here, and the try is noted as every other is
// (NoteLinkTry). A library that cannot send ahead leaves the read to its usual time.

// Sends the read of `count` registers from `first` at `station` ahead, when the bound library can.
void SendReadAhead(quint8 station, quint16 first, quint16 count);

// Whether the read sent ahead asked for exactly these registers; it is then the caller's, and
// the caller's next invoke_modb takes its reply.
bool ClaimReadAhead(quint8 station, quint16 first, quint16 count);

// Ends a read sent ahead and not claimed: its reply is waited for and dropped, and the try
// noted. The link is about to be used for something else.
void DropReadAhead();
