// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace platform {

struct SaveFileRequest
{
    QWidget *owner = nullptr;
    QString caption;
    QString proposedPath;
    QString filter;
    // The kind of file ("Report", "Recorder", ...): the dialog starts in the folder last chosen
    // for that kind, kept in the settings file under [Folders]. Empty: no folder is remembered.
    QString folderKey;
};

// The standard dialog that asks where to save a file; an empty text when it was cancelled.
QString SaveFileName(const SaveFileRequest &request);

// Tests answer the dialog through a hook: a path is what was chosen, nothing stands for Cancel.
// The hook sees the request as the dialog would, its folder already the remembered one. An
// empty hook restores the real dialog.
using SaveFileHook = std::function<std::optional<QString>(const SaveFileRequest &)>;
void SetSaveFileHook(SaveFileHook hook);

// The standard dialog that asks for a file to open, in the folder last chosen for the same kind;
// an empty text when it was cancelled. Tests answer it through their own hook.
QString OpenFileName(const SaveFileRequest &request);
void SetOpenFileHook(SaveFileHook hook);

} // namespace platform
