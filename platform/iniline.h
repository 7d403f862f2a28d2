// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

namespace platform {

// A line longer than this, line end not counted, is kept as it is but never read: it holds
// no section and no key. Reading then stays fast and small whatever the file holds.
inline constexpr qsizetype MaxIniLine = 4096;

// Each value is the line end's length in bytes.
enum class IniLineEnd { None = 0, Lf = 1, CrLf = 2 };

struct IniRawLine
{
    qint64 offset = 0; // of the line's first byte in the file
    qint64 length = 0; // of the content, line end not counted
    QByteArray content; // the whole content, or only its start when the line is too long
    IniLineEnd end = IniLineEnd::None;

    bool tooLong() const { return length > MaxIniLine; }
    qint64 next() const { return offset + length + int(end); }
};

// Splits a file into lines as it reads, holding at most one chunk and one line start.
class IniLineReader
{
public:
    explicit IniLineReader(QIODevice &device);
    // False at the end of the file and on a read error.
    bool next(IniRawLine &line);
    bool failed() const { return error; }

private:
    bool fill();

    QIODevice &device;
    QByteArray chunk;
    qsizetype used = 0;
    qint64 position = 0;
    bool atEnd = false;
    bool error = false;
};

struct IniLine
{
    enum class Kind { Other, Blank, Comment, Section, Key };
    Kind kind = Kind::Other;
    QByteArray name; // blanks around it removed
    // The value's place in the content: blanks around it excluded, quotes included.
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0;
};

// What a line holds, read the way the Windows profile functions read it: blanks around names
// and values do not count, a section header is "[" name up to "]" (or the line's end), a
// key line is name "=" value, and ";" starts a comment line.
IniLine ClassifyIniLine(const IniRawLine &line);

// Section and key names compare without regard to ASCII case.
bool SameIniName(QByteArrayView a, QByteArrayView b);

// A stored value with one pair of surrounding quotes (" or ') removed.
QByteArray UnquoteIniValue(QByteArrayView stored);

// The stored form of a value that reads back unchanged: quoted only when blanks at its ends
// or surrounding quotes would otherwise be lost.
QByteArray QuoteIniValue(QByteArrayView value);

// Whether a section, key and value can be written so that they read back as themselves.
bool IsWritableIniEntry(QByteArrayView section, QByteArrayView key, QByteArrayView value);

} // namespace platform
