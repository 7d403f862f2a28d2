// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/filedialog.h"

#include "platform/settingsfile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace platform {
namespace {
const QString FoldersSection = QStringLiteral("Folders");

SaveFileHook &hook()
{
    static SaveFileHook instance;
    return instance;
}

SaveFileHook &openHook()
{
    static SaveFileHook instance;
    return instance;
}

// The proposed name in the folder last used for this kind of file, while that folder exists.
QString proposedInLastFolder(const SaveFileRequest &request)
{
    const QString folder
        = ReadToolSettings({ { FoldersSection, request.folderKey, QString() } }).value(0);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return request.proposedPath;
    return QDir(folder).filePath(QFileInfo(request.proposedPath).fileName());
}

void rememberFolder(const QString &key, const QString &chosen)
{
    try {
        WriteToolSettings({ { FoldersSection, key, QFileInfo(chosen).absolutePath() } });
    } catch (const ProfileWriteError &) {
        // The file the user asked for matters, not where the next dialog starts: a settings
        // file that cannot take the folder only means it is not remembered.
    }
}
} // namespace

QString SaveFileName(const SaveFileRequest &request)
{
    SaveFileRequest asked = request;
    if (!request.folderKey.isEmpty())
        asked.proposedPath = proposedInLastFolder(request);
    const QString chosen = hook() ? hook()(asked).value_or(QString())
                                  : QFileDialog::getSaveFileName(asked.owner, asked.caption,
                                                                 asked.proposedPath, asked.filter);
    if (!chosen.isEmpty() && !request.folderKey.isEmpty())
        rememberFolder(request.folderKey, chosen);
    return chosen;
}

void SetSaveFileHook(SaveFileHook newHook)
{
    hook() = std::move(newHook);
}

QString OpenFileName(const SaveFileRequest &request)
{
    SaveFileRequest asked = request;
    if (!request.folderKey.isEmpty())
        asked.proposedPath = proposedInLastFolder(request);
    const QString chosen = openHook()
        ? openHook()(asked).value_or(QString())
        : QFileDialog::getOpenFileName(asked.owner, asked.caption, asked.proposedPath,
                                       asked.filter);
    if (!chosen.isEmpty() && !request.folderKey.isEmpty())
        rememberFolder(request.folderKey, chosen);
    return chosen;
}

void SetOpenFileHook(SaveFileHook newHook)
{
    openHook() = std::move(newHook);
}

} // namespace platform
