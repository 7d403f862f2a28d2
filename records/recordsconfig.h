// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the module history is kept: the settings file's section [Records]. Without it the
// history is an SQLite file in the user's data folder. A team's server is named by
//   Driver=QPSQL, Host, Port, Database, User
// and the password comes from the user's ~/.pgpass (read by the PostgreSQL client library) or
// is asked once per run; the tool never stores it. IntervalMonths is the calibration interval
// the due dates are counted with; File moves the SQLite file.
struct RecordsConfig
{
    QString driver = QStringLiteral("QSQLITE");
    QString host;
    int port = 0;
    QString database;
    QString user;
    // The SQLite file.
    QString file;
    int intervalMonths = 12;

    bool isServer() const { return driver == QLatin1String("QPSQL"); }
    // For the engineer: the file, or user@host:port/database.
    QString placeText() const;
};

RecordsConfig ReadRecordsConfig(const QString &settingsFile);
// [Records] as the tool reads its settings: the file an administrator left beside an installed
// tool first, the user's own over it.
RecordsConfig ReadToolRecordsConfig();

// The window's data folder (shared with vk280ctl): the SQLite file and the offline queue.
QString RecordsDataFolder();
QString DefaultRecordsFile();
QString DefaultQueueFile();
