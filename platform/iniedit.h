// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>

#include <optional>

namespace platform {

struct IniEntry
{
    QByteArray section;
    QByteArray key;
    QByteArray value; // as it should read back
};

// One change of the file: `removed` bytes at `offset` give way to `inserted`.
struct IniSplice
{
    qint64 offset = 0;
    qint64 removed = 0;
    QByteArray inserted;
};

// Plans writing the entries into the file on `device` so that every byte the entries do not
// own stays as it is. A key that is present (the line that reading finds) gets its value
// replaced in place: the name, the blanks around "=" and after the value, and the line end
// stay. A missing key goes right after the last line of its section that is neither blank
// nor a comment (the header when there is none), so blank lines and comments that lead into
// the next section stay in front of it. A missing section goes at the end of the file with
// its keys. New lines take the file's most used line end, and a file without a final line end
// keeps ending without one. Of two entries for the same key the later counts.
// Entries must pass IsWritableIniEntry. Nothing when the file cannot be read.
std::optional<QList<IniSplice>> PlanIniWrite(QIODevice &device, const QList<IniEntry> &entries);

// Copies `in` from its start to `out` with the splices applied (in the order of their offsets;
// splices at one offset in the order given). False when reading or writing fails or the
// file is shorter than the plan.
bool CopyWithSplices(QIODevice &in, QIODevice &out, const QList<IniSplice> &splices);

} // namespace platform
