// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/schema.h"

#include "common/exception.h"
#include "records/sqltext.h"

#include <QSqlQuery>
#include <QStringList>

namespace {
// Step n brings version n-1 to n. Identity columns differ in their spelling only.
QStringList step(int version, bool sqlite)
{
    // Only the identity column's spelling differs between SQLite and PostgreSQL; every other
    // statement is shared.
    const QString id = sqlite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                              : QStringLiteral("BIGSERIAL PRIMARY KEY");
    // Example: version 1 makes both tables and version 2 adds the indexes.
    switch (version) {
    case 1:
        return { QStringLiteral("CREATE TABLE modules (id %1, type_code INTEGER NOT NULL, "
                                "letter TEXT NOT NULL, number INTEGER NOT NULL, "
                                "UNIQUE (type_code, letter, number))")
                     .arg(id),
                 QStringLiteral("CREATE TABLE events (id %1, uid TEXT NOT NULL UNIQUE, "
                                "module_id BIGINT NOT NULL REFERENCES modules (id), "
                                "kind TEXT NOT NULL, at_utc TEXT NOT NULL, type_text TEXT, "
                                "version TEXT, manufactured TEXT, tool_version TEXT, "
                                "operator TEXT, instrument TEXT, verdict TEXT, payload TEXT)")
                     .arg(id) };
    case 2:
        // The history window asks for one module's events in time order.
        return { QStringLiteral("CREATE INDEX events_by_module ON events (module_id, at_utc)"),
                 QStringLiteral("CREATE INDEX events_by_kind ON events (kind, at_utc)") };
    default:
        // A version with no step runs no statements.
        return {};
    }
}

// Runs before the transaction. IF NOT EXISTS keeps a table made by another tool between the check
// and the CREATE from being an error.
void createVersionTable(QSqlDatabase &db)
{
    if (db.tables().contains(QStringLiteral("schema_version")))
        return;
    RunSql(db,
           QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"));
}
} // namespace

// 0 when the table is missing, and also when it is empty, since MAX then gives NULL and NULL reads
// as 0.
int StoredSchemaVersion(QSqlDatabase &db)
{
    if (!db.tables().contains(QStringLiteral("schema_version")))
        return 0;
    QSqlQuery query = RunSql(db, QStringLiteral("SELECT MAX(version) FROM schema_version"));
    return query.next() ? query.value(0).toInt() : 0;
}

// Reads the version under a lock, refuses a newer database, runs the missing steps in order, then
// records the target as the only row.
void MigrateSchema(QSqlDatabase &db, int target)
{
    createVersionTable(db);
    WriteTransaction transaction(db);
    // On PostgreSQL a second tool blocks here until the first commits, then reads the new version
    // and skips the steps. On SQLite, BEGIN IMMEDIATE already serialises writers.
    if (!IsSqlite(db))
        RunSql(db, QStringLiteral("LOCK TABLE schema_version IN EXCLUSIVE MODE"));
    QSqlQuery query = RunSql(db, QStringLiteral("SELECT MAX(version) FROM schema_version"));
    const int stored = query.next() ? query.value(0).toInt() : 0;
    query.finish();
    // Checked before the target test, so even a lower target refuses a database from a newer tool.
    if (stored > SchemaVersion)
        throw Exception(QStringLiteral("База данных истории создана более новой версией программы "
                                       "(версия схемы %1, эта программа знает до %2)")
                            .arg(stored)
                            .arg(SchemaVersion));
    if (stored >= target)
        return;
    // Example: stored 0 and target 2 run steps 1 and 2; stored 1 runs step 2 only.
    for (int version = stored + 1; version <= target; ++version)
        for (const QString &sql : step(version, IsSqlite(db)))
            RunSql(db, sql);
    // The table keeps a single row, so MAX(version) is simply that row.
    RunSql(db, QStringLiteral("DELETE FROM schema_version"));
    RunSql(db, QStringLiteral("INSERT INTO schema_version (version) VALUES (:v)"),
           { { "v", target } });
    transaction.commit();
}
