// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakelink.h"

#include "link/linklibrary.h"

#include <QStringList>

#include <algorithm>

namespace fakelink {
namespace {
// State shared by the bound functions and the accessors below; Install clears calls, sentReads and
// script, but not sendAnswer.
QList<Call> calls;
QList<Call> sentReads;
QList<Reply> script;
qint32 sendAnswer = 0;

int32_t KALVEX_CALL sendRead(uint8_t station, uint16_t first, uint16_t count)
{
    // Recorded as a function-3 call without values.
    sentReads.append(Call { station, 3, first, count, {} });
    return sendAnswer;
}

int32_t KALVEX_CALL initComm(const char *, int32_t, uint8_t)
{
    return 0;
}

int32_t KALVEX_CALL invokeModb(uint8_t station, uint8_t function, uint16_t first, uint16_t count,
                               uint16_t *data)
{
    Call call { station, function, first, count, {} };
    // Only function 16 hands values in; for other functions data is the buffer the reply goes to.
    if (function == 16)
        call.values = QList<quint16>(data, data + count);
    calls.append(call);

    // An empty script answers KALVEX_NO_ANSWER with no values.
    const Reply reply = script.isEmpty() ? Reply { KALVEX_NO_ANSWER, {} } : script.takeFirst();
    // Only function 3 gets values copied, at most count of them; e.g. count 3 with a reply of {5}
    // writes data[0] alone and leaves the rest as the caller had it.
    if (function == 3)
        std::copy_n(reply.values.begin(), std::min<qsizetype>(count, reply.values.size()), data);
    return reply.code;
}

int32_t KALVEX_CALL enumParameters()
{
    return 0;
}

int32_t KALVEX_CALL sendAndReceive(const uint8_t *, int32_t, uint8_t *, int32_t)
{
    return -1;
}

void KALVEX_CALL setTout(int32_t) { }
} // namespace

char *toString(const Call &call)
{
    QStringList values;
    for (const quint16 value : call.values)
        values.append(QString::number(value, 16));
    // Values are printed in hexadecimal, e.g. 255 and 16 as "ff 10"; qstrdup gives the heap copy
    // that QTest deletes after reporting.
    return qstrdup(QStringLiteral("station %1, function %2, first %3, count %4, values [%5]")
                       .arg(call.station)
                       .arg(call.function)
                       .arg(call.first)
                       .arg(call.count)
                       .arg(values.join(QLatin1Char(' ')))
                       .toUtf8()
                       .constData());
}

void Install()
{
    calls.clear();
    sentReads.clear();
    script.clear();
    BindLinkLibrary({ initComm, invokeModb, enumParameters, sendAndReceive, setTout });
}

void Script(const QList<Reply> &replies)
{
    // The whole script is replaced; replies left over from before are dropped.
    script = replies;
}

const QList<Call> &Calls()
{
    return calls;
}

void OfferReadSending(qint32 answer)
{
    // The answer is set before binding, so the first call already returns it.
    sendAnswer = answer;
    BindReadSender(sendRead);
}

const QList<Call> &SentReads()
{
    return sentReads;
}

} // namespace fakelink
