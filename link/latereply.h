// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// A reply to function 3 carries no register address: a reply that comes after its request has
// given up can be taken for the reply to a later read of the same length, and nothing in it
// tells. Every call of invoke_modb reports its outcome here; for a while after a read that
// failed, a read of as many registers is trusted only when two answers in a row agree (see
// ReadRegisters). A late reply of another length, or to a write, fails the byte-count or
// function check of the read it lands in, and can only cost a try; any failed try keeps the
// windows already open for as long again.

// How long after a failed try a late reply is still looked for. Replies later than this after
// their try gave up are not guarded against.
inline constexpr qint64 LateReplyWindowMs = 5000;

// Called with the result of every call of invoke_modb: register accesses and the link probe.
// A module's exception reply answers its own request and opens no window.
void NoteLinkTry(qint32 code, quint8 function, quint16 count);

// Whether a read of `count` registers failed less than LateReplyWindowMs ago, so a late reply
// that a read of that length would take may still come.
bool LateRepliesPossible(quint16 count);
