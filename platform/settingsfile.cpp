// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settingsfile.h"

#include "platform/executable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace platform {
namespace {
// Every section the tool reads or writes.
const QStringList ToolSections { QStringLiteral("[port]"),        QStringLiteral("[station]"),
                                 QStringLiteral("[alpha]"),       QStringLiteral("[folders]"),
                                 QStringLiteral("[calibration]"), QStringLiteral("[accuracycheck]"),
                                 QStringLiteral("[records]") };

// Enough of a settings file to find its sections; the tool's own file is far smaller.
constexpr qint64 LookedAtBytes = 1 << 20;

// Reads at most 1 MiB. A blank or whitespace-only file counts as settings. Otherwise one line
// must, trimmed and lowercased, equal a tool section: "  [Port] " matches, while "[port] ; note"
// does not. A file that cannot be opened does not count.
bool looksLikeSettings(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(LookedAtBytes);
    if (head.trimmed().isEmpty())
        return true;
    for (const QByteArray &line : head.split('\n'))
        if (ToolSections.contains(QString::fromLatin1(line.trimmed()).toLower()))
            return true;
    return false;
}

// Returns nothing when writing may go ahead: the path is no link, or it links to an existing
// regular file that looks like settings. Otherwise it returns the reason, naming the link's target
// in native separators.
std::optional<QString> linkRefusal(const QString &path)
{
    const QFileInfo link(path);
    if (!link.isSymLink())
        return std::nullopt;
    const QString target = QDir::toNativeSeparators(link.symLinkTarget());
    if (!link.exists())
        return QStringLiteral("это ссылка на несуществующий файл %1").arg(target);
    if (!link.isFile())
        return QStringLiteral("это ссылка на %1, а это не обычный файл").arg(target);
    if (!looksLikeSettings(link.canonicalFilePath()))
        return QStringLiteral("это ссылка на файл %1, который не похож на файл настроек")
            .arg(target);
    return std::nullopt;
}
} // namespace

SettingsFiles ToolSettingsFiles()
{
    const QFileInfo executable(ExecutablePath());
    // completeBaseName drops only the last suffix: "tool.exe" gives "tool.ini", "a.b.exe" gives
    // "a.b.ini".
    return SettingsFileLocations(executable.absolutePath() + u'/' + executable.completeBaseName()
                                 + QStringLiteral(".ini"));
}

QStringList ReadToolSettings(const QList<ProfileKey> &keys)
{
    const SettingsFiles files = ToolSettingsFiles();
    QList<ProfileKey> ownKeys = keys;
    // The defaults file is read with the caller's defaults, and what it gives becomes the default
    // for the own file. With caller "9600", defaults file "19200" and no own value, the result is
    // "19200".
    if (!files.defaults.isEmpty()) {
        const QStringList defaults = ReadProfileStrings(files.defaults, keys);
        for (qsizetype i = 0; i < keys.size(); ++i)
            ownKeys[i].defaultValue = defaults[i];
    }
    return ReadProfileStrings(files.own, ownKeys);
}

void WriteToolSettings(const QList<ProfileValue> &values)
{
    const QString file = ToolSettingsFiles().own;
    // The refusal comes before mkpath, so a refused write leaves no new folder behind.
    if (const std::optional<QString> refusal = linkRefusal(file))
        throw ProfileWriteError((QStringLiteral("Не удалось записать файл ")
                                 + QDir::toNativeSeparators(file) + QStringLiteral(": ") + *refusal)
                                    .toStdString());
    // The user's configuration folder may not exist before the first save; a folder that
    // cannot be made shows as the write's own error.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Any failure here also comes out as ProfileWriteError.
    WriteProfileStrings(file, values);
}

} // namespace platform
