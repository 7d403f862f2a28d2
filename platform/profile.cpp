// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile.h"

#include "platform/codepage.h"
#include "platform/iniedit.h"
#include "platform/iniline.h"
#include "platform/inilookup.h"
#include "platform/replacefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

namespace platform {
namespace {
// toStdString gives UTF-8, which is what ProfileWriteError promises for what(). [[noreturn]] lets
// callers go on as if the write succeeded.
[[noreturn]] void failWrite(const QString &file, const QString &reason)
{
    const QString message = QStringLiteral("Не удалось записать файл ")
        + QDir::toNativeSeparators(file) + QStringLiteral(": ") + reason;
    throw ProfileWriteError(message.toStdString());
}

const QString unreadable = QStringLiteral("файл не читается");
} // namespace

QStringList ReadProfileStrings(const QString &file, const QList<ProfileKey> &keys)
{
    QList<IniKey> wanted;
    QStringList values;
    // wanted and values stay parallel, so slot i of FindIniValues' result belongs to key i. Names
    // are converted to code page 1251 because the file is matched in that encoding.
    for (const ProfileKey &key : keys) {
        wanted.append(IniKey { ToCp1251(key.section), ToCp1251(key.key) });
        values.append(key.defaultValue);
    }
    QFile input(file);
    // A file that cannot be opened, or a scan that fails, leaves every key at its default.
    if (!input.open(QIODevice::ReadOnly))
        return values;
    const std::optional<IniValues> found = FindIniValues(input, wanted);
    if (!found)
        return values;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if ((*found)[i])
            values[i] = FromCp1251(*(*found)[i]);
    }
    return values;
}

void WriteProfileStrings(const QString &file, const QList<ProfileValue> &values)
{
    QList<IniEntry> entries;
    for (const ProfileValue &value : values) {
        IniEntry entry { ToCp1251(value.section), ToCp1251(value.key), ToCp1251(value.value) };
        // Every entry is checked before any reading or writing, so one bad entry leaves the file
        // untouched.
        if (!IsWritableIniEntry(entry.section, entry.key, entry.value))
            failWrite(file,
                      QStringLiteral("недопустимая запись [%1] %2").arg(value.section, value.key));
        entries.append(entry);
    }

    QFile existing(file);
    QBuffer empty;
    QIODevice *input = &existing;
    // A missing file is planned as an empty buffer, so every entry's section is added at the end
    // of nothing.
    if (!existing.exists())
        input = &empty;
    if (!input->open(QIODevice::ReadOnly))
        failWrite(file, unreadable);
    const std::optional<QList<IniSplice>> splices = PlanIniWrite(*input, entries);
    // Planning read the input to its end; copying must read it again from the start.
    if (!splices || !input->seek(0))
        failWrite(file, unreadable);

    bool readFailed = false;
    const QString reason = ReplaceFile(file, [&](QIODevice &output) {
        const bool copied = CopyWithSplices(*input, output, *splices);
        // A copy that failed while the old file itself reports an error is blamed on reading, not
        // on ReplaceFile's reason.
        readFailed = !copied && existing.error() != QFileDevice::NoError;
        return copied;
    });
    if (!reason.isEmpty())
        failWrite(file, readFailed ? unreadable : reason);
}

} // namespace platform
