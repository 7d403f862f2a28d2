// SPDX-License-Identifier: GPL-3.0-or-later
// Writing one key of the settings file: afterwards the key reads back as the value written, a
// second key reads as before, writing the same again changes nothing, and every line but the
// key's own is kept byte for byte (new lines may only be added). The input is section, key,
// value, second section and second key, each ended by a zero byte, then the file.
#include "fuzz/check.h"

#include "platform/iniedit.h"
#include "platform/iniline.h"
#include "platform/inilookup.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>

#include <optional>

namespace {

struct Line
{
    QByteArray content; // up to the LF, a CR before it included
    bool ended = false; // by an LF
    bool operator==(const Line &) const = default;
};

QList<Line> splitLines(const QByteArray &file)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < file.size()) {
        const qsizetype lf = file.indexOf('\n', start);
        if (lf < 0) {
            lines.append({ file.mid(start), false });
            break;
        }
        lines.append({ file.mid(start, lf - start), true });
        start = lf + 1;
    }
    return lines;
}

// One line replaced, or the last line given a line end so that lines can follow it, and lines
// added; nothing else. Lines are compared byte for byte, CRs included.
void checkOtherLinesKept(const QByteArray &before, const QByteArray &after)
{
    const QList<Line> old = splitLines(before);
    const QList<Line> now = splitLines(after);
    qsizetype prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix
           && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    const qsizetype oldChanged = old.size() - prefix - suffix;
    const qsizetype nowChanged = now.size() - prefix - suffix;
    FUZZ_CHECK(oldChanged <= 1);
    if (oldChanged == 1) {
        const Line &was = old[prefix];
        const Line &is = now[prefix];
        const bool replaced = nowChanged == 1 && is.ended == was.ended;
        // The line end added may be CR LF.
        const bool ended = !was.ended && is.ended
            && (is.content == was.content || is.content == was.content + '\r');
        FUZZ_CHECK(replaced || ended);
    }
}

std::optional<QByteArray> write(const QByteArray &file, const platform::IniEntry &entry)
{
    QBuffer in;
    in.setData(file);
    in.open(QIODevice::ReadOnly);
    const auto splices = platform::PlanIniWrite(in, { entry });
    FUZZ_CHECK(splices.has_value());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    FUZZ_CHECK(in.seek(0));
    FUZZ_CHECK(platform::CopyWithSplices(in, out, *splices));
    return out.data();
}

platform::IniValues read(const QByteArray &file, const QList<platform::IniKey> &keys)
{
    QBuffer in;
    in.setData(file);
    in.open(QIODevice::ReadOnly);
    const std::optional<platform::IniValues> values = platform::FindIniValues(in, keys);
    FUZZ_CHECK(values.has_value());
    return *values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QByteArray> fields;
    qsizetype start = 0;
    while (fields.size() < 5) {
        const qsizetype zero = input.indexOf('\0', start);
        if (zero < 0)
            return 0;
        fields.append(input.mid(start, zero - start));
        start = zero + 1;
    }
    const platform::IniEntry entry { fields[0], fields[1], fields[2] };
    if (!platform::IsWritableIniEntry(entry.section, entry.key, entry.value))
        return 0;
    const QByteArray before = input.mid(start);
    const QList<platform::IniKey> keys { { fields[0], fields[1] }, { fields[3], fields[4] } };
    const bool sameKey = platform::SameIniName(fields[0], fields[3])
        && platform::SameIniName(fields[1], fields[4]);

    const QByteArray after = *write(before, entry);
    const platform::IniValues was = read(before, keys);
    const platform::IniValues is = read(after, keys);
    FUZZ_CHECK(is[0] == entry.value);
    FUZZ_CHECK(sameKey || is[1] == was[1]);
    checkOtherLinesKept(before, after);
    FUZZ_CHECK(*write(after, entry) == after);
    return 0;
}
