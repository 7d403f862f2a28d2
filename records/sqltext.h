// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

// Small helpers over Qt SQL that turn every failure into Exception with the database's words.

bool IsSqlite(const QSqlDatabase &db);

// Prepares and runs a statement with named values; raises Exception when it fails.
QSqlQuery RunSql(QSqlDatabase &db, const QString &sql,
                 std::initializer_list<std::pair<const char *, QVariant>> values = {});

// A write transaction that is rolled back unless committed. SQLite takes its write lock at the
// start, so that a second writer waits its busy time-out instead of failing half-way.
class WriteTransaction
{
public:
    explicit WriteTransaction(QSqlDatabase &db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;
    void commit();

private:
    QSqlDatabase &m_db;
    bool m_open = true;
};
