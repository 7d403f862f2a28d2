// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

// Encodings of the module's identification and passport registers (0..3, 256).

// The module type as shown for register 0.
QString TypeText(quint16 typeCode);

// Register 3: high byte major, low byte minor, each with at least two digits ("01.02").
QString VersionText(quint16 word);

// Register 1: bits 0..10 the number, bits 11..15 the series letter index. The letter is held as
// the character code 64 + index: 65 "A" .. 90 "Z", 64 for no letter.
struct NumberCode
{
    quint8 numberLetter = 64;
    quint16 moduleNumber = 0;
};
NumberCode DecodeNumberCode(quint16 word);
quint16 EncodeNumberCode(quint8 numberLetter, quint16 moduleNumber);

// Registers 2 and 256: day in bits 0..4, bit 5 set when written, month in bits 6..9, the
// two-digit year in bits 10..15. A year field of 0, an impossible month or day (0xFFFF marks a
// calibration in progress) names no date. Decoded dates lie in 2001..2063.
std::optional<QDate> DecodeModuleDate(quint16 word);
// Keeps the low 16 bits: a two-digit year of 64 or more loses its upper bits.
quint16 EncodeModuleDate(QDate date);

// The date as the dialogs show it, dd.mm.yy.
QString ModuleDateText(QDate date);
// A dd.mm.yy text as typed into a date field (blanks around the day and the month allowed, both
// year digits required); nothing when it is no date or its year is one the date word cannot
// hold (00, 64..99).
std::optional<QDate> ParseModuleDate(QStringView text);
// The first and last year a module date can hold.
inline constexpr int FirstStorableYear = 2001;
inline constexpr int LastStorableYear = 2063;
// Whether the text is a dd.mm.yy date that ParseModuleDate refuses for its year alone.
bool HasUnstorableYear(QStringView text);
