// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

struct TrafficRecord;

// What is wrong with a reply on the wire, by its bytes alone.
enum class FrameFault {
    None, // a reply that answers the request (or one whose fault is not in its frame)
    NoReply, // not a byte came
    Short, // fewer bytes than the reply's own header announces, or too few for any frame
    Crc, // the check does not match the bytes
    WrongStation, // a whole frame from another station
    WrongFunction, // a whole frame of another function
    Exception, // the module's exception reply to this request
};
inline constexpr int FrameFaultKinds = int(FrameFault::Exception) + 1;

// The fault of the record's reply; FrameFault::None when its frames are not known.
FrameFault ClassifyFrame(const TrafficRecord &record);

// Bytes in hexadecimal, two digits each, a space apart: "01 03 04 00".
QString FrameHex(const std::vector<quint8> &bytes);
