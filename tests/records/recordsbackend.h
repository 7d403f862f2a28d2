// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pgserver.h"
#include "records/recordsconfig.h"

#include <QTemporaryDir>

#include <memory>

// The database the history tests run against: a new SQLite file, or a new database on a
// server of the test's own when VK_RECORDS_BACKEND is "postgres" (or when asked for).
class RecordsBackend
{
public:
    RecordsBackend();
    explicit RecordsBackend(bool postgres);

    bool postgres() const { return m_server != nullptr; }
    // Empty when the backend is usable.
    QString failure() const;
    // A new empty database for each call.
    RecordsConfig freshConfig();
    QString password() const;
    // The settings file naming `config` in its [Records] section, for a child process.
    QString settingsFileFor(const RecordsConfig &config);
    // That section alone, as the settings file holds it.
    static QByteArray RecordsSection(const RecordsConfig &config);
    const QTemporaryDir &folder() const { return m_folder; }
    PgServer *server() const { return m_server.get(); }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<PgServer> m_server;
    int m_made = 0;
    QString m_failure;
};
