// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>

// Makes the tool believe it runs from a fresh temporary folder, so that its settings file, the
// folder searched for the link library and the user's data folder are the test's own.
class TempExecutable
{
public:
    TempExecutable();
    ~TempExecutable();
    TempExecutable(const TempExecutable &) = delete;
    TempExecutable &operator=(const TempExecutable &) = delete;

    QString folder() const { return dir.path(); }
    QString settingsFile() const { return dir.filePath(QStringLiteral("VK280_View.ini")); }
    void writeSettings(const QByteArray &content) const;
    QByteArray readSettings() const;

private:
    QTemporaryDir dir;
    QByteArray dataHome;
};
