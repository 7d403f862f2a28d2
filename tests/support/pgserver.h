// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of the test's own: initdb and pg_ctl in a temporary folder, listening on
// a Unix socket only, stopped and removed with the object. Run as root, the server runs as the
// user "nobody" (the server refuses root). The superuser "postgres" has the password
// `password()` and logs in with it only.
class PgServer
{
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // Empty when the server runs; else what went wrong.
    const QString &failure() const { return m_failure; }
    // The socket folder, given to the client as its host.
    QString socketFolder() const;
    int port() const { return 5432; }
    static QString user() { return QStringLiteral("postgres"); }
    static QString password() { return QStringLiteral("Пароль-1"); }
    // Makes a new empty database; empty text on success, else the reason.
    QString createDatabase(const QString &name);

private:
    QString run(const QString &program, const QStringList &arguments);

    QTemporaryDir m_folder;
    QString m_bin;
    QString m_failure;
    bool m_started = false;
};
