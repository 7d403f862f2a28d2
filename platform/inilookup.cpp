// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/inilookup.h"

#include "platform/iniline.h"

namespace platform {

// `section` holds the latest header name, and key lines before any header are ignored. Each slot
// is filled once, so the first matching key line wins.
std::optional<IniValues> FindIniValues(QIODevice &device, const QList<IniKey> &keys)
{
    IniValues values(keys.size());
    QByteArray section;
    bool inSection = false;
    IniLineReader reader(device);
    IniRawLine raw;
    while (reader.next(raw)) {
        const IniLine line = ClassifyIniLine(raw);
        if (line.kind == IniLine::Kind::Section) {
            section = line.name;
            inSection = true;
            continue;
        }
        if (line.kind != IniLine::Kind::Key || !inSection)
            continue;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (!values[i] && SameIniName(keys[i].section, section)
                && SameIniName(keys[i].key, line.name)) {
                // The value range indexes the content, which is the whole line here, because
                // too-long lines classify as Other.
                values[i] = UnquoteIniValue(
                    QByteArrayView(raw.content)
                        .sliced(line.valueBegin, line.valueEnd - line.valueBegin));
            }
        }
    }
    if (reader.failed())
        return std::nullopt;
    return values;
}

} // namespace platform
