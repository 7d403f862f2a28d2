#include "platform/configlocation.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace platform {
namespace {
FolderWritableHook &folderWritableHook()
{
    static FolderWritableHook hook;
    return hook;
}

#ifndef _WIN32
bool folderWritable(const QString &folder)
{
    if (folderWritableHook())
        return folderWritableHook()(folder);
    return access(QFile::encodeName(folder).constData(), W_OK) == 0;
}
#endif
} // namespace

QString SettingsFileLocation(const QString &besideExecutable)
{
#ifdef _WIN32
    return besideExecutable;
#else
    const QFileInfo beside(besideExecutable);
    // A link counts as the file even when it dangles: the write follows it.
    if (beside.exists() || beside.isSymLink() || folderWritable(beside.absolutePath()))
        return besideExecutable;
    const QString configHome
        = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (configHome.isEmpty())
        return besideExecutable;
    return configHome + u'/' + beside.completeBaseName() + u'/' + beside.fileName();
#endif
}

void SetFolderWritableHook(FolderWritableHook hook)
{
    folderWritableHook() = std::move(hook);
}

} // namespace platform
