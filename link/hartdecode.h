#pragma once

#include <QString>

#include <optional>
#include <span>

// Reading a HART reply as the engineer would, for the public universal commands 0, 1, 2, 3, 12
// and 13. The reply's data bytes are those the module passes on (the slave's status bytes are
// in the status word: response code in the low byte, field device status in the high byte;
// 0xFFFF when no slave answered).

// The reply's meaning in one line, or "нет расшифровки: <reason>" when it has none: no command
// sent, no answer, a communication error, a command outside the six, a failed command, or too
// few bytes.
QString DecodeHartReply(std::optional<quint8> command, std::span<const quint8> data,
                        quint16 status);

// A HART float: IEEE 754 single precision, most significant byte first.
float HartFloat(std::span<const quint8, 4> bytes);
// A float as shown: at most 7 significant digits, NaN and infinities by name.
QString HartFloatText(float value);
// HART packed ASCII: four 6-bit characters in every three bytes. Trailing blanks stay.
QString UnpackHartAscii(std::span<const quint8> bytes);
