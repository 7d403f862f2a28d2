#include "platform/filedialog.h"

#include <QFileDialog>

namespace platform {
namespace {
SaveFileHook &hook()
{
    static SaveFileHook instance;
    return instance;
}
} // namespace

QString SaveFileName(const SaveFileRequest &request)
{
    if (hook())
        return hook()(request).value_or(QString());
    return QFileDialog::getSaveFileName(request.owner, request.caption, request.proposedPath,
                                        request.filter);
}

void SetSaveFileHook(SaveFileHook newHook)
{
    hook() = std::move(newHook);
}

} // namespace platform
