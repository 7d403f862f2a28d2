// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/sqltext.h"

#include "common/exception.h"

#include <QSqlDriver>
#include <QSqlError>

namespace {
// Declared noreturn: it always throws. An error without text still gives a readable message.
[[noreturn]] void fail(const QSqlError &error)
{
    const QString text = error.text().trimmed();
    throw Exception(QStringLiteral("Ошибка базы данных истории: %1")
                        .arg(text.isEmpty() ? QStringLiteral("без описания") : text));
}
} // namespace

bool IsSqlite(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QSQLITE");
}

QSqlQuery RunSql(QSqlDatabase &db, const QString &sql,
                 std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QSqlQuery query(db);
    // Forward-only results keep the drivers from buffering rows for scrolling back.
    query.setForwardOnly(true);
    // PostgreSQL prepares no table definitions: a statement without values runs as it stands.
    if (values.size() == 0) {
        if (!query.exec(sql))
            fail(query.lastError());
        return query;
    }
    // Bound values go through prepare, so texts never become part of the SQL.
    if (!query.prepare(sql))
        fail(query.lastError());
    for (const auto &[name, value] : values)
        query.bindValue(QLatin1Char(':') + QLatin1String(name), value);
    if (!query.exec())
        fail(query.lastError());
    return query;
}

WriteTransaction::WriteTransaction(QSqlDatabase &db)
    : m_db(db)
{
    QSqlQuery begin(db);
    // If BEGIN fails the constructor throws, the object never exists, and no ROLLBACK is sent.
    if (!begin.exec(IsSqlite(db) ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")))
        fail(begin.lastError());
}

WriteTransaction::~WriteTransaction()
{
    // Its result is ignored: a destructor may run while an exception is already on its way.
    if (m_open)
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
}

void WriteTransaction::commit()
{
    QSqlQuery end(m_db);
    if (!end.exec(QStringLiteral("COMMIT")))
        fail(end.lastError());
    m_open = false;
}
