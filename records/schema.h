// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QSqlDatabase;

// The history's tables, the same on SQLite and PostgreSQL. Each step of the list brings a
// database from one version to the next; a database records its version in schema_version.
inline constexpr int SchemaVersion = 2;

// Brings an open database to SchemaVersion in one transaction; two tools opening a new
// database at once make the tables once. Raises Exception when a step fails or the database
// was made by a newer tool, whose tables this one does not know.
void MigrateSchema(QSqlDatabase &db, int target = SchemaVersion);

// The version a database holds; 0 for an empty one.
int StoredSchemaVersion(QSqlDatabase &db);
