// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Reads an integer the way every entry field of the tool does: leading blanks, then either an
// optional sign and decimal digits (signed 32-bit range), or "$", "x", "X", "0x" or "0X" and
// hexadecimal digits (at most 32 bits, read as two's complement). Nothing may follow.
std::optional<qint32> IntParse(QStringView text);

// IntParse of a whole field; raises EConvertError "'<text>' is not a valid integer value".
qint32 StrToInt(const QString &text);
