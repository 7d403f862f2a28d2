// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/iniline.h"

#include <cstring>

namespace platform {
namespace {
// The device is read this many bytes at a time; the chunk is reused for every read.
constexpr qint64 ChunkSize = 64 * 1024;
// Enough to hold a line of MaxIniLine bytes and the carriage return of its line end.
constexpr qsizetype KeptBytes = MaxIniLine + 2;

bool isBlank(char c)
{
    // A stray carriage return is what is left of a line end, so it counts as a blank.
    return c == ' ' || c == '\t' || c == '\r';
}

qsizetype skipBlanks(QByteArrayView text, qsizetype from)
{
    while (from < text.size() && isBlank(text[from]))
        ++from;
    return from;
}

// Gives the index just past the last non-blank byte in [from, to), or `from` when all of it is
// blank.
qsizetype endOfText(QByteArrayView text, qsizetype from, qsizetype to)
{
    while (to > from && isBlank(text[to - 1]))
        --to;
    return to;
}

QByteArray trimmed(QByteArrayView text, qsizetype from, qsizetype to)
{
    // first(to) keeps the skip from running past `to`, so an all-blank range yields an empty name.
    from = skipBlanks(text.first(to), from);
    return text.sliced(from, endOfText(text, from, to) - from).toByteArray();
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool hasLineBreak(QByteArrayView text)
{
    return text.contains('\n') || text.contains('\r');
}

bool isTrimmed(QByteArrayView text)
{
    return text.isEmpty() || (!isBlank(text.front()) && !isBlank(text.back()));
}
} // namespace

IniLineReader::IniLineReader(QIODevice &device)
    : device(device)
{ }

// Reading zero or fewer bytes marks the end; a negative read also records the error. In both cases
// the chunk is emptied, so next() stops asking.
bool IniLineReader::fill()
{
    chunk.resize(ChunkSize);
    const qint64 got = device.read(chunk.data(), ChunkSize);
    if (got < 0)
        error = true;
    if (got <= 0) {
        atEnd = true;
        chunk.clear();
    } else {
        chunk.resize(got);
    }
    used = 0;
    return !atEnd;
}

bool IniLineReader::next(IniRawLine &line)
{
    line = IniRawLine {};
    line.offset = position;
    bool started = false;
    char last = 0;
    // Leftover bytes of the chunk are consumed first; the device is read again only once they are
    // used up and the end has not been reached.
    while (used < chunk.size() || (!atEnd && fill())) {
        started = true;
        const char *begin = chunk.constData() + used;
        const qsizetype left = chunk.size() - used;
        const auto *newline = static_cast<const char *>(std::memchr(begin, '\n', size_t(left)));
        const qsizetype taken = newline ? newline - begin : left;
        const qsizetype room = KeptBytes - line.content.size();
        // Content keeps at most KeptBytes, while length counts the whole line so tooLong() can
        // tell. Example: a 5000-byte line keeps 4098 bytes and has length 5000.
        line.content.append(begin, qMin(taken, room));
        // `last` survives across chunks. A CR at the end of one chunk followed by LF at the start
        // of the next still gives CrLf, because taken is then 0.
        if (taken > 0)
            last = begin[taken - 1];
        line.length += taken;
        used += taken;
        position += taken;
        if (newline) {
            ++used;
            ++position;
            line.end = IniLineEnd::Lf;
            if (last == '\r') {
                line.end = IniLineEnd::CrLf;
                // Example: "ab\r\n" keeps content "ab\r" with length 3, then length 2, and the
                // content is cut to "ab".
                --line.length;
                if (line.content.size() > line.length)
                    line.content.truncate(line.length);
            }
            return true;
        }
    }
    // True for a final line without a line end (end None). False when nothing was left or a read
    // failed.
    return started && !error;
}

IniLine ClassifyIniLine(const IniRawLine &raw)
{
    IniLine line;
    // A too-long line stays Other, so it never names a section or key.
    if (raw.tooLong())
        return line;
    const QByteArrayView text(raw.content);
    // Editors that save UTF-8 may put a byte order mark in front of the first line.
    const QByteArrayView bom("\xEF\xBB\xBF");
    const qsizetype first
        = skipBlanks(text, raw.offset == 0 && text.startsWith(bom) ? bom.size() : 0);
    if (first == text.size()) {
        line.kind = IniLine::Kind::Blank;
    } else if (text[first] == ';') {
        line.kind = IniLine::Kind::Comment;
    } else if (text[first] == '[') {
        const qsizetype close = text.indexOf(']', first + 1);
        line.kind = IniLine::Kind::Section;
        line.name = trimmed(text, first + 1, close < 0 ? text.size() : close);
    } else if (const qsizetype equals = text.indexOf('=', first); equals > first) {
        line.kind = IniLine::Kind::Key;
        line.name = trimmed(text, first, equals);
        line.valueBegin = skipBlanks(text, equals + 1);
        line.valueEnd = endOfText(text, line.valueBegin, text.size());
    }
    return line;
}

// Only A to Z fold; bytes outside them, including non-ASCII ones, must match exactly.
bool SameIniName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

QByteArray UnquoteIniValue(QByteArrayView stored)
{
    // At least two bytes are needed so a lone quote is not stripped; mismatched quotes such as "a'
    // stay as stored.
    if (stored.size() >= 2 && (stored.front() == '"' || stored.front() == '\'')
        && stored.back() == stored.front())
        return stored.sliced(1, stored.size() - 2).toByteArray();
    return stored.toByteArray();
}

QByteArray QuoteIniValue(QByteArrayView value)
{
    // Examples: abc and the empty value stay as they are; " abc" with a leading blank becomes "\"
    // abc\""; 'x' becomes "\"'x'\"", which unquotes back to 'x'.
    if (isTrimmed(value) && UnquoteIniValue(value) == value)
        return value.toByteArray();
    return '"' + value.toByteArray() + '"';
}

bool IsWritableIniEntry(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    // The 2 counts the brackets; a "]" would end the name early when read.
    const bool sectionOk = !section.isEmpty() && isTrimmed(section) && !section.contains(']')
        && !hasLineBreak(section) && section.size() + 2 <= MaxIniLine;
    // A key starting with "[" or ";" would read as a header or comment, and an "=" would split it.
    const bool keyOk = !key.isEmpty() && isTrimmed(key) && !key.contains('=') && key.front() != '['
        && key.front() != ';' && !hasLineBreak(key);
    // The whole written line must fit MaxIniLine; a longer line would be kept but never read back.
    const bool valueOk
        = !hasLineBreak(value) && key.size() + 1 + QuoteIniValue(value).size() <= MaxIniLine;
    return sectionOk && keyOk && valueOk;
}

} // namespace platform
