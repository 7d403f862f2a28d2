// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <optional>

// A read of registers sent as soon as the port is open, before the window that shows its answer
// is built and painted: on a slow line its round trip overlaps that work instead of following it.
// It is the first try of the next register read that asks for exactly the same registers; any
// other use of the link first waits for it to end and drops its answer, so the link is never used
// twice at a time and no answer stands for a later request. The try is noted as every other is
// (NoteLinkTry), once it has ended. Made before anything watches the link: it is not in the
// traffic.

// Sends the read of `count` registers from `first` at `station` on a thread of its own and
// returns at once. A read ahead still on its way is waited for and dropped first.
void SendReadAhead(quint8 station, quint16 first, quint16 count);

// The read ahead's result code when it asked for exactly these registers and nothing else has
// used the link since; its registers are then in `data` when the code is 0. Nothing when there
// is no such read (the caller then asks the link itself). Waits while it is on its way.
std::optional<qint32> TakeReadAhead(quint8 station, quint16 first, quint16 count, quint16 *data);

// Waits for a read ahead on its way and forgets its answer: the link is about to be used for
// something else.
void DropReadAhead();
