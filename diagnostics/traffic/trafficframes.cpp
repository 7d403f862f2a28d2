// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/traffic/trafficframes.h"

#include "link/traffic.h"

#include <QStringList>

namespace {
constexpr quint8 ExceptionFlag = 0x80;
constexpr quint8 FunctionRead = 3;
constexpr quint8 FunctionWrite = 16;
constexpr qsizetype ShortestFrame = 4;

// The Modbus RTU CRC-16: it starts at 0xFFFF, uses the reflected polynomial 0xA001 and takes each
// byte low bit first.
quint16 crc16(const quint8 *bytes, qsizetype length)
{
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

// The length the reply's header announces; 0 when it does not tell.
qsizetype announcedLength(const std::vector<quint8> &reply)
{
    // An exception reply is station, function, code and two CRC bytes, so 5. A write reply echoes
    // station, function, address and count plus CRC, so 8. A read reply is three header bytes,
    // then reply[2] data bytes, then CRC, so a byte count of 6 announces 11.
    if (reply.size() < 2)
        return 0;
    const quint8 function = reply[1];
    if (function & ExceptionFlag)
        return 5;
    if (function == FunctionWrite)
        return 8;
    if (function == FunctionRead && reply.size() >= 3)
        return 5 + reply[2];
    return 0;
}
} // namespace

FrameFault ClassifyFrame(const TrafficRecord &record)
{
    if (!record.framesKnown)
        return FrameFault::None;
    const std::vector<quint8> &reply = record.reply;
    if (reply.empty())
        return FrameFault::NoReply;
    const qsizetype size = qsizetype(reply.size());
    // The checks go from the frame outward: length, CRC, station, then function. A frame too short
    // to hold its own CRC is never tested for one.
    if (size < ShortestFrame || size < announcedLength(reply))
        return FrameFault::Short;
    const quint16 crc = crc16(reply.data(), size - 2);
    // The CRC sits in the last two bytes, low byte first.
    if (reply[size - 2] != quint8(crc) || reply[size - 1] != quint8(crc >> 8))
        return FrameFault::Crc;
    if (reply[0] != record.station)
        return FrameFault::WrongStation;
    // An exception reply carries the request's function with the high bit set, for example 0x83
    // for a read.
    if (reply[1] == (record.function | ExceptionFlag))
        return FrameFault::Exception;
    if (reply[1] != record.function)
        return FrameFault::WrongFunction;
    return FrameFault::None;
}

QString FrameHex(const std::vector<quint8> &bytes)
{
    QStringList words;
    words.reserve(qsizetype(bytes.size()));
    for (quint8 byte : bytes)
        words.append(QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper());
    return words.join(u' ');
}
