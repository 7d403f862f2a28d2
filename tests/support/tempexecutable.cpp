#include "tempexecutable.h"

#include "platform/executable.h"

#include <QFile>

TempExecutable::TempExecutable()
{
    platform::OverrideExecutablePath(dir.filePath(QStringLiteral("VK280_View")));
}

TempExecutable::~TempExecutable()
{
    platform::OverrideExecutablePath({});
}

void TempExecutable::writeSettings(const QByteArray &content) const
{
    QFile file(settingsFile());
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

QByteArray TempExecutable::readSettings() const
{
    QFile file(settingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
