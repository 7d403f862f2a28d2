// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/configlocation.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace platform {
namespace {
// The hook lives in a function-local static, like the clock hooks, so tests can set it at any
// time.
WritableHook &writableHook()
{
    static WritableHook hook;
    return hook;
}

#ifndef _WIN32
bool writable(const QString &path)
{
    if (writableHook())
        return writableHook()(path);
    return access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// The file is replaced by a rename in its folder (the folder of the file a link leads to), so
// both must take a write.
bool userMayReplace(const QFileInfo &file)
{
    // For a link, the canonical path is the file it leads to, so that file and its own folder are
    // the ones checked.
    const QFileInfo target(file.isSymLink() ? file.canonicalFilePath() : file.absoluteFilePath());
    return writable(target.absoluteFilePath()) && writable(target.absolutePath());
}
#endif
} // namespace

SettingsFiles SettingsFileLocations(const QString &besideExecutable)
{
#ifdef _WIN32
    return { besideExecutable, {} };
#else
    const QFileInfo beside(besideExecutable);
    // A dangling link counts as present: exists() follows the link and says false, while
    // isSymLink() says true.
    const bool present = beside.exists() || beside.isSymLink();
    if (beside.isSymLink() && !beside.exists())
        return { besideExecutable, {} };
    // An existing file needs both itself and its folder writable; a missing one needs only a
    // writable folder to be created in.
    if (present ? userMayReplace(beside) : writable(beside.absolutePath()))
        return { besideExecutable, {} };
    const QString configHome
        = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // With no configuration folder known, the file beside the executable stays the only one.
    if (configHome.isEmpty())
        return { besideExecutable, {} };
    // completeBaseName drops only the last suffix, so a file named x.y.ini gets the folder x.y.
    const QString own = configHome + u'/' + beside.completeBaseName() + u'/' + beside.fileName();
    return { own, present ? besideExecutable : QString() };
#endif
}

void SetWritableHook(WritableHook hook)
{
    writableHook() = std::move(hook);
}

} // namespace platform
