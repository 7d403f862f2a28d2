// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/iniedit.h"

#include "platform/iniline.h"

#include <algorithm>

namespace platform {
namespace {
// One wanted section. `seen` is set at its first header in the file; a section never seen is
// appended at the end with all its keys. `anchorHasEnd` is false only when the anchor is the
// file's last line and has no line end.
struct SectionPlace
{
    QByteArray name;
    bool seen = false;
    qint64 insertAt = 0; // just after the anchor line
    bool anchorHasEnd = true;
};

// One distinct wanted key. `replace` is set by the first key line of that name found in file
// order, under any header of its section's name.
struct KeyPlace
{
    IniEntry entry;
    qsizetype section = 0;
    std::optional<IniSplice> replace;
};

// Folds the entries into one KeyPlace per section and key pair, with names compared
// case-insensitively. A later duplicate overwrites only the value, so the first entry's spelling
// and place in the order remain. Each new section name appends a SectionPlace in order of first
// appearance, and keys refer to it by index. Example: (A,x,1), (a,X,2), (B,y,3) give {A,x,2} at
// section 0 and {B,y,3} at section 1.
QList<KeyPlace> distinctKeys(const QList<IniEntry> &entries, QList<SectionPlace> &sections)
{
    QList<KeyPlace> keys;
    for (const IniEntry &entry : entries) {
        auto same = std::find_if(keys.begin(), keys.end(), [&](const KeyPlace &place) {
            return SameIniName(place.entry.section, entry.section)
                && SameIniName(place.entry.key, entry.key);
        });
        if (same != keys.end()) {
            same->entry.value = entry.value;
            continue;
        }
        auto section = std::find_if(sections.begin(), sections.end(), [&](const SectionPlace &s) {
            return SameIniName(s.name, entry.section);
        });
        if (section == sections.end()) {
            sections.append(SectionPlace { entry.section });
            // Appending may move the list's storage, so the iterator is taken again from the new
            // end rather than kept.
            section = sections.end() - 1;
        }
        keys.append(KeyPlace { entry, section - sections.begin(), std::nullopt });
    }
    return keys;
}

class LineEnds
{
public:
    void count(IniLineEnd end)
    {
        if (end == IniLineEnd::None)
            return;
        if (first == IniLineEnd::None)
            first = end;
        (end == IniLineEnd::CrLf ? crlf : lf) += 1;
    }

    QByteArray dominant() const
    {
        // More CRLF than LF picks CRLF, and the reverse picks LF; on a tie the first line end seen
        // decides. Example: 3 CRLF and 3 LF, with LF first, gives LF.
        IniLineEnd end = crlf > lf ? IniLineEnd::CrLf : lf > crlf ? IniLineEnd::Lf : first;
        // A file with no line end at all (empty, or one unterminated line) takes the platform's
        // convention.
        if (end == IniLineEnd::None) {
#ifdef _WIN32
            end = IniLineEnd::CrLf;
#else
            end = IniLineEnd::Lf;
#endif
        }
        return end == IniLineEnd::CrLf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    }

private:
    qint64 crlf = 0;
    qint64 lf = 0;
    IniLineEnd first = IniLineEnd::None;
};

// Written with no blanks around "=", and the value is quoted only when reading would otherwise
// change it.
QByteArray keyLine(const IniEntry &entry)
{
    return entry.key + '=' + QuoteIniValue(entry.value);
}

// New lines at a place that ends with a line end go before one each; at the end of a file
// without a final line end they go after one each, so the file still ends without one.
QByteArray linesAt(bool placeHasEnd, const QByteArrayList &lines, const QByteArray &eol)
{
    // Example: lines {a=1, b=2} with "\n" give "a=1\nb=2\n" when the place has a line end, and
    // "\na=1\nb=2" when it does not.
    return placeHasEnd ? lines.join(eol) + eol : eol + lines.join(eol);
}
} // namespace

std::optional<QList<IniSplice>> PlanIniWrite(QIODevice &device, const QList<IniEntry> &entries)
{
    QList<SectionPlace> sections;
    QList<KeyPlace> keys = distinctKeys(entries, sections);

    LineEnds ends;
    qint64 fileEnd = 0;
    bool fileEndsWithEnd = true;
    qsizetype current = -1; // the wanted section the lines stand in, -1 for none
    // Under a later header of a wanted name this is false: its key lines can still be replaced,
    // but the insertion point stays in the first header.
    bool firstOfItsName = false;
    IniLineReader reader(device);
    IniRawLine raw;
    while (reader.next(raw)) {
        ends.count(raw.end);
        // Overwritten on every line, so after the loop these describe the last line: where the
        // file ends and whether it ends with a line end.
        fileEnd = raw.next();
        fileEndsWithEnd = raw.end != IniLineEnd::None;
        const IniLine line = ClassifyIniLine(raw);
        if (line.kind == IniLine::Kind::Section) {
            const auto found
                = std::find_if(sections.begin(), sections.end(), [&](const SectionPlace &s) {
                      return SameIniName(s.name, line.name);
                  });
            // Lines under a header that no entry wants get current -1 and are skipped below.
            current = found == sections.end() ? -1 : found - sections.begin();
            firstOfItsName = current >= 0 && !found->seen;
        } else if (current < 0 || line.kind == IniLine::Kind::Blank
                   || line.kind == IniLine::Kind::Comment) {
            // Blank and comment lines never move the anchor, so those leading into the next header
            // stay in front of it. Other lines, such as too-long ones, do move it.
            continue;
        }
        // New keys go into the first section of a name, after its last line of content.
        if (firstOfItsName) {
            sections[current].seen = true;
            // The anchor moves past each header or content line, including its line end. Example:
            // a 5-byte line at offset 10 ending in CRLF gives 17.
            sections[current].insertAt = raw.next();
            sections[current].anchorHasEnd = raw.end != IniLineEnd::None;
        }
        if (line.kind != IniLine::Kind::Key)
            continue;
        for (KeyPlace &key : keys) {
            // Only the first matching key line is replaced; later duplicates are left as they are.
            if (!key.replace && key.section == current && SameIniName(key.entry.key, line.name)) {
                key.replace
                    = IniSplice { raw.offset + line.valueBegin, line.valueEnd - line.valueBegin,
                                  QuoteIniValue(key.entry.value) };
            }
        }
    }
    // A failed read gives no plan, so nothing is written against a partly read file.
    if (reader.failed())
        return std::nullopt;

    const QByteArray eol = ends.dominant();
    QList<IniSplice> splices;
    for (const KeyPlace &key : keys) {
        if (key.replace)
            splices.append(*key.replace);
    }
    for (qsizetype s = 0; s < sections.size(); ++s) {
        QByteArrayList lines;
        for (const KeyPlace &key : keys) {
            if (key.section == s && !key.replace)
                lines.append(keyLine(key.entry));
        }
        // Keys of a section never seen go into the appended block below, so here only keys missing
        // from an existing section count.
        if (lines.isEmpty() || !sections[s].seen)
            continue;
        splices.append(
            IniSplice { sections[s].insertAt, 0, linesAt(sections[s].anchorHasEnd, lines, eol) });
    }
    QByteArrayList appended;
    for (qsizetype s = 0; s < sections.size(); ++s) {
        if (sections[s].seen)
            continue;
        appended.append('[' + sections[s].name + ']');
        for (const KeyPlace &key : keys) {
            if (key.section == s)
                appended.append(keyLine(key.entry));
        }
    }
    if (!appended.isEmpty())
        splices.append(IniSplice { fileEnd, 0, linesAt(fileEndsWithEnd, appended, eol) });
    return splices;
}

// Streams through a 64 KiB buffer. `position` counts the bytes read from `in`, and splice offsets
// are measured against it. For each splice in turn, it copies up to the offset, writes the
// inserted bytes, then reads past the removed bytes without writing them; at the end it copies the
// rest.
bool CopyWithSplices(QIODevice &in, QIODevice &out, const QList<IniSplice> &splices)
{
    QList<IniSplice> ordered = splices;
    // A stable sort keeps splices that share an offset in the order given.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const IniSplice &a, const IniSplice &b) { return a.offset < b.offset; });
    QByteArray buffer(64 * 1024, '\0');
    qint64 position = 0;
    // Copies (or, when `keep` is false, skips) `count` bytes; a negative count means "to the end".
    const auto pass = [&](qint64 count, bool keep) {
        while (count != 0) {
            const qint64 want = count < 0 ? buffer.size() : qMin<qint64>(count, buffer.size());
            const qint64 got = in.read(buffer.data(), want);
            // A zero read while a positive count is still owed means the file is shorter than the
            // plan. Only the to-the-end pass takes a zero read as done.
            if (got < 0 || (got == 0 && count > 0))
                return false;
            if (got == 0)
                return true;
            if (keep && out.write(buffer.constData(), got) != got)
                return false;
            position += got;
            if (count > 0)
                count -= got;
        }
        return true;
    };
    for (const IniSplice &splice : ordered) {
        // Copies the gap since the previous splice's end. Example: after {106, 3, ...}, a splice
        // at 200 copies 200 - 109 = 91 bytes.
        if (!pass(splice.offset - position, true))
            return false;
        if (out.write(splice.inserted) != splice.inserted.size())
            return false;
        if (!pass(splice.removed, false))
            return false;
    }
    return pass(-1, true);
}

} // namespace platform
