// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <span>

// Reading a HART reply as the engineer would, for the public universal commands 0, 1, 2, 3, 12
// and 13. The reply's data bytes are those the module passes on (the slave's status bytes are
// in the status word: response code in the low byte, field device status in the high byte;
// 0xFFFF when no slave answered).

// The reply's meaning in one line, or "нет расшифровки: <reason>" when it has none: no command
// sent, no answer, a communication error, a response code that reports an error, a command
// outside the six, or too few bytes. A warning code and the set bits of the field device status
// follow the meaning in words. The caller makes sure the reply answers `command`.
QString DecodeHartReply(std::optional<quint8> command, std::span<const quint8> data,
                        quint16 status);

// How many data bytes the reply to a universal command needs before it can be read; nothing for
// the commands the decoder does not know.
std::optional<std::size_t> HartReplyBytesNeeded(quint8 command);

// A HART float: IEEE 754 single precision, most significant byte first.
float HartFloat(std::span<const quint8, 4> bytes);
// A float as the window shows it: at most 7 significant digits with a decimal comma, NaN and
// infinities by name.
QString HartFloatText(float value);
// HART packed ASCII: four 6-bit characters in every three bytes. Trailing blanks stay.
QString UnpackHartAscii(std::span<const quint8> bytes);
