// SPDX-License-Identifier: GPL-3.0-or-later
#include "tempexecutable.h"

#include "platform/executable.h"

#include <QFile>

// The previous XDG_DATA_HOME is kept so the destructor can put it back.
TempExecutable::TempExecutable()
    : dataHome(qgetenv("XDG_DATA_HOME"))
{
    // Paths the tool derives from its executable now land in the temporary folder.
    platform::OverrideExecutablePath(dir.filePath(QStringLiteral("VK280_View")));
    // The module history and its queue go to the user's data folder: the test's own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
}

TempExecutable::~TempExecutable()
{
    platform::OverrideExecutablePath({});
    // qgetenv reads an unset variable and an empty one alike, so an empty saved value is restored
    // as unset.
    if (dataHome.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", dataHome);
}

void TempExecutable::writeSettings(const QByteArray &content) const
{
    QFile file(settingsFile());
    // A file that will not open is silently left alone; readSettings then gives an empty array.
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

QByteArray TempExecutable::readSettings() const
{
    QFile file(settingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
