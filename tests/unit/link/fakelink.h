// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QtGlobal>

// A scripted stand-in for the link library, bound through BindLinkLibrary. Each invoke_modb
// call is recorded and answered with the next scripted reply; once the script is used up the
// module is silent (no answer).
namespace fakelink {

struct Call
{
    quint8 station = 0;
    quint8 function = 0;
    quint16 first = 0;
    quint16 count = 0;
    QList<quint16> values; // the data handed over with function 16

    bool operator==(const Call &) const = default;
};

// For QCOMPARE's report of a mismatch.
char *toString(const Call &call);

struct Reply
{
    qint32 code = 0;
    // Written into the caller's buffer (at most count of them) whatever the code, as a library
    // that leaves half a reply behind would.
    QList<quint16> values;
};

// Binds the fake and clears calls and script.
void Install();
// Offers kalvex_send_read too, answering `answer` (0: sent); SentReads() records its calls.
// The scripted reply goes to the next invoke_modb, as the library hands the reply over there.
void OfferReadSending(qint32 answer);
const QList<Call> &SentReads();
void Script(const QList<Reply> &replies);
const QList<Call> &Calls();

} // namespace fakelink
