// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/registeraccess.h"

#include "common/exception.h"
#include "kalvex/kalvex.h"
#include "link/commerror.h"
#include "link/latereply.h"
#include "link/linklibrary.h"
#include "link/linkstate.h"
#include "link/modbusparams.h"
#include "link/readahead.h"
#include "link/registers.h"
#include "link/traffic.h"
#include "platform/clock.h"
#include "platform/inputgate.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// An answer that kept changing: the read gives up as on a reply it cannot use.
constexpr qint32 UnconfirmedAnswer = KALVEX_BAD_REPLY;

// One transaction with tries. Tries go back to back: each is bounded by the library's answer
// time-out. A try count of 0 would report a failure that never happened, so at least one try
// is made.
// For a while after a failed read of as many registers, a late reply to it may stand in for
// the one asked for, and a read's reply cannot show which request it answers: the read then counts
// only when two answers in a row agree. An answer unlike the one before is not a failed try,
// but after TryCount + 1 of them the read gives up.
void transact(quint8 function, quint16 first, quint16 count, quint16 *data)
{
    const platform::BusyScope busy;
    const quint16 tries = std::max<quint16>(ModbusParams.TryCount, 1);
    const bool read = function == FunctionReadHoldingRegisters;
    // A read sent ahead of the window, when it is this one, is the first try: the library
    // hands its reply to the call below.
    if (read)
        ClaimReadAhead(ModbusParams.Station, first, count);
    std::vector<quint16> unconfirmed;
    int failed = 0;
    int answers = 0;
    qint32 code = 0;
    for (;;) {
        const TrafficTry tryNumber(quint16(failed + answers + 1));
        code = LinkLibrary().invoke_modb(ModbusParams.Station, function, first, count, data);
        NoteLinkTry(code, function, count);
        if (code != 0) {
            unconfirmed.clear();
            if (++failed >= tries)
                break;
            continue;
        }
        if (!read || !LateRepliesPossible(count)
            || (!unconfirmed.empty() && std::equal(unconfirmed.begin(), unconfirmed.end(), data))) {
            ReportLinkState(0);
            return;
        }
        unconfirmed.assign(data, data + count);
        if (++answers > tries) {
            code = UnconfirmedAnswer;
            break;
        }
    }
    ReportLinkState(code);
    throw ECommError(LinkErrorText(code));
}
} // namespace

void ReadRegisters(quint16 first, quint16 count, quint16 *dest)
{
    if (count > MaxReadCount)
        throw Exception(QStringLiteral("Чтение %1 регистров с адреса %2 невозможно: "
                                       "за один раз читается не более %3 регистров")
                            .arg(count)
                            .arg(first)
                            .arg(MaxReadCount));
    std::array<quint16, MaxReadCount> buffer {};
    transact(FunctionReadHoldingRegisters, first, count, buffer.data());
    std::copy_n(buffer.begin(), count, dest);
}

quint16 ReadRegister(quint16 reg)
{
    quint16 value = 0;
    ReadRegisters(reg, 1, &value);
    return value;
}

void WriteRegisters(quint16 first, quint16 count, const quint16 *src)
{
    // The library only reads the data of function 16; its C signature is shared with reads.
    transact(FunctionWriteMultipleRegisters, first, count, const_cast<quint16 *>(src));
}

void WriteRegister(quint16 reg, quint16 value)
{
    WriteRegisters(reg, 1, &value);
}

void UnlockAndWriteRegisters(quint16 first, quint16 count, const quint16 *src)
{
    WriteRegister(RegUnlock, CommandWord);
    WriteRegisters(first, count, src);
}

void UnlockAndWriteRegister(quint16 reg, quint16 value)
{
    UnlockAndWriteRegisters(reg, 1, &value);
}

void RestartModule()
{
    WriteRegister(RegRestart, CommandWord);
    ReportLinkState(KALVEX_NO_ANSWER);
    platform::Sleep(ModbusParams.RestartDelay);
}
