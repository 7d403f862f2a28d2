// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <span>

// Every register of the module's map as the register window lists it: where it lies, the
// block it travels in, who may read and write it, and what its value means.

enum class RegisterAccess { Read, ReadWrite, Write };

// What writing the register does beyond storing a value.
enum class RegisterEffect { None, Restart, Unlock, HartTrigger };

struct RegisterInfo
{
    quint16 address = 0;
    QString name;
    // The first register and the length of the block the register is transferred in. The HART
    // data blocks are as long as their data; the map gives their longest form.
    quint16 blockFirst = 0;
    quint16 blockCount = 1;
    RegisterAccess access = RegisterAccess::Read;
    bool unlock = false;
    RegisterEffect effect = RegisterEffect::None;
    // Written only by the calibration wizard: a single word of a coefficient pair would leave
    // the module computing with a number nobody chose.
    bool wizardOnly = false;
};

// The map, by address.
std::span<const RegisterInfo> RegisterMap();
const RegisterInfo *FindRegister(quint16 address);

// The block as a text: "1" for a single register, "272..274" for a block.
QString BlockText(const RegisterInfo &info);
// "R", "R/W" or "W".
QString AccessText(RegisterAccess access);

// The value as the map defines it, in the tool's words. Registers that cannot be read say so;
// `value` is what was read (nothing when the register has not been read).
QString DecodedText(const RegisterInfo &info, std::optional<quint16> value);

// The readable blocks in address order, as the window reads them: one transaction each. The
// HART reply data block (400..) is not among them: its length comes from register 398.
struct ReadBlock
{
    quint16 first = 0;
    quint16 count = 1;
};
std::span<const ReadBlock> ReadableBlocks();

// A number as the engineer types it: decimal, or hexadecimal after 0x; 0..65535.
std::optional<quint16> ParseRegisterValue(const QString &text);
