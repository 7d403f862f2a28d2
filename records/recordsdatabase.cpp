// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/recordsdatabase.h"

#include "records/schema.h"
#include "records/sqltext.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
// The column order fixes the indexes eventFromRow reads by. events() swaps "e.payload" for an
// empty literal, so index 14 still exists without the JSON being read. type_code, letter and
// number come from the joined modules row; every other column comes from the event.
const QString EventColumns = QStringLiteral(
    "e.id, e.uid, e.kind, e.at_utc, m.type_code, e.type_text, m.letter, m.number, e.version, "
    "e.manufactured, e.tool_version, e.operator, e.instrument, e.verdict, e.payload");

// Reads the row by position, so it must follow EventColumns exactly. The event() and events()
// methods both feed it rows selected with those columns.
RecordEvent eventFromRow(const QSqlQuery &q)
{
    RecordEvent e;
    e.id = q.value(0).toLongLong();
    e.uid = q.value(1).toString();
    // A kind name that KindFromName does not know is read back as a check rather than dropped.
    e.kind = KindFromName(q.value(2).toString()).value_or(EventKind::Check);
    e.at = MomentFromText(q.value(3).toString());
    e.module.typeCode = quint16(q.value(4).toInt());
    e.module.typeText = q.value(5).toString();
    e.module.letter = q.value(6).toString();
    e.module.number = quint16(q.value(7).toInt());
    e.module.version = q.value(8).toString();
    // insert() stores an empty text when the module has no manufacture date. That text, like any
    // unparsable one, gives an invalid QDate here and leaves the field unset.
    const QDate made = QDate::fromString(q.value(9).toString(), Qt::ISODate);
    if (made.isValid())
        e.module.manufactured = made;
    e.toolVersion = q.value(10).toString();
    e.operatorName = q.value(11).toString();
    e.instrument = q.value(12).toString();
    e.verdict = q.value(13).toString();
    // The text is empty when events() was asked to leave payloads out; the payload then stays an
    // empty object.
    if (const QString payload = q.value(14).toString(); !payload.isEmpty())
        e.payload = QJsonDocument::fromJson(payload.toUtf8()).object();
    return e;
}

// MAX over no matching events gives NULL, so a module never calibrated or checked gets nullopt
// here rather than an invalid QDateTime.
std::optional<QDateTime> moment(const QVariant &value)
{
    if (value.isNull() || value.toString().isEmpty())
        return std::nullopt;
    return MomentFromText(value.toString());
}
} // namespace

// No calibration means no due date.
std::optional<QDate> DueDate(const std::optional<QDateTime> &lastCalibration, int months)
{
    if (!lastCalibration)
        return std::nullopt;
    // The date is taken in local time, so a calibration late in the UTC day counts on the local
    // calendar day. QDate::addMonths clamps to the end of a shorter month: the 31st plus one month
    // falls on that month's last day.
    return lastCalibration->toLocalTime().date().addMonths(months);
}

// Qt keeps connections in one process-wide registry by name; the random suffix lets several
// objects coexist. Nothing is connected until open().
RecordsDatabase::RecordsDatabase(RecordsConfig config, QString password)
    : m_config(std::move(config))
    , m_password(std::move(password))
    , m_connection(QStringLiteral("records-") + QUuid::createUuid().toString(QUuid::Id128))
{ }

RecordsDatabase::~RecordsDatabase()
{
    close();
}

QSqlDatabase RecordsDatabase::db()
{
    // Passing false keeps Qt from opening the connection here; before open() this is an invalid
    // handle.
    return QSqlDatabase::database(m_connection, false);
}

bool RecordsDatabase::isOpen() const
{
    return QSqlDatabase::contains(m_connection)
        && QSqlDatabase::database(m_connection, false).isOpen();
}

void RecordsDatabase::close()
{
    // Makes close() safe to call twice, from open() and from the destructor.
    if (!QSqlDatabase::contains(m_connection))
        return;
    // removeDatabase is meant to run when no other QSqlDatabase copy of this connection is alive,
    // which is why open() drops its own handle before calling close().
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

void RecordsDatabase::open()
{
    // Calling open() again therefore reconnects from scratch with the current settings.
    close();
    if (!QSqlDatabase::isDriverAvailable(m_config.driver))
        throw Exception(QStringLiteral("Нет драйвера базы данных %1").arg(m_config.driver));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_config.driver, m_connection);
        if (m_config.isServer()) {
            db.setHostName(m_config.host);
            // A port of 0 or less leaves the driver's default port.
            if (m_config.port > 0)
                db.setPort(m_config.port);
            db.setDatabaseName(m_config.database);
            db.setUserName(m_config.user);
            // Without a password of its own the client library looks in ~/.pgpass.
            if (!m_password.isEmpty())
                db.setPassword(m_password);
            // A PostgreSQL connection option in seconds: an unreachable server fails after three
            // seconds instead of hanging the tool.
            db.setConnectOptions(QStringLiteral("connect_timeout=3"));
        } else {
            // SQLite creates a missing file but not its folder.
            QDir().mkpath(QFileInfo(m_config.file).absolutePath());
            db.setDatabaseName(m_config.file);
            // A second writer on the same file waits up to 10000 ms for the lock before failing.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        }
        if (!db.open()) {
            const QString reason = db.lastError().text().trimmed();
            // The driver gives no error code for this, so the case is told apart only by the word
            // in its message.
            const bool password = reason.contains(QLatin1String("password"));
            // Drops this handle first so close() can remove the connection cleanly.
            db = QSqlDatabase();
            close();
            const QString text = QStringLiteral("База данных истории недоступна (%1): %2")
                                     .arg(m_config.placeText(), reason);
            if (password)
                throw PasswordNeeded(text);
            throw Exception(text);
        }
    }
    // Any failure here leaves no half-opened connection: it is closed before the error goes on, so
    // isOpen() is false.
    try {
        QSqlDatabase connection = db();
        if (IsSqlite(connection)) {
            // WAL lets a second copy of the tool read while one writes; FULL keeps every
            // committed event through a power loss too.
            RunSql(connection, QStringLiteral("PRAGMA journal_mode=WAL"));
            RunSql(connection, QStringLiteral("PRAGMA synchronous=FULL"));
            // SQLite enforces REFERENCES only with this per-connection setting, so an event cannot
            // point at a missing module.
            RunSql(connection, QStringLiteral("PRAGMA foreign_keys=ON"));
        }
        MigrateSchema(connection);
    } catch (...) {
        close();
        throw;
    }
}

// One transaction: ensure the module row, fetch its id, add the event unless its uid exists, fetch
// the event's id, commit. Any RunSql failure throws, and the WriteTransaction destructor rolls
// everything back.
qint64 RecordsDatabase::insert(const RecordEvent &e)
{
    QSqlDatabase connection = db();
    // A module without a series letter has an empty letter, never a NULL that no key matches.
    const QString letter = e.module.letter.isEmpty() ? QStringLiteral("") : e.module.letter;
    WriteTransaction transaction(connection);
    // DO NOTHING leaves an existing module row as it is, and the statement then returns no id.
    RunSql(connection,
           QStringLiteral("INSERT INTO modules (type_code, letter, number) VALUES (:t, :l, :n) "
                          "ON CONFLICT (type_code, letter, number) DO NOTHING"),
           { { "t", e.module.typeCode }, { "l", letter }, { "n", e.module.number } });
    // The id is therefore looked up by the unique key, whether the row is new or was already
    // there.
    QSqlQuery module
        = RunSql(connection,
                 QStringLiteral(
                     "SELECT id FROM modules WHERE type_code = :t AND letter = :l AND number = :n"),
                 { { "t", e.module.typeCode }, { "l", letter }, { "n", e.module.number } });
    module.next();
    const qint64 moduleId = module.value(0).toLongLong();
    // Frees the result set before the next statements run on the same connection.
    module.finish();
    // A duplicate uid is skipped silently. The stored event keeps its original fields, including
    // its module.
    RunSql(
        connection,
        QStringLiteral("INSERT INTO events (uid, module_id, kind, at_utc, type_text, version, "
                       "manufactured, tool_version, operator, instrument, verdict, payload) VALUES "
                       "(:uid, :module, :kind, :at, :type, :version, :made, :tool, :operator, "
                       ":instrument, :verdict, :payload) ON CONFLICT (uid) DO NOTHING"),
        { { "uid", e.uid },
          { "module", moduleId },
          { "kind", KindName(e.kind) },
          { "at", MomentText(e.at) },
          { "type", e.module.typeText },
          { "version", e.module.version },
          { "made",
            e.module.manufactured ? e.module.manufactured->toString(Qt::ISODate) : QString() },
          { "tool", e.toolVersion },
          { "operator", e.operatorName },
          { "instrument", e.instrument },
          { "verdict", e.verdict },
          { "payload",
            QString::fromUtf8(QJsonDocument(e.payload).toJson(QJsonDocument::Compact)) } });
    // Looked up by uid, so repeating an event gives the id of the copy stored first.
    QSqlQuery stored = RunSql(connection, QStringLiteral("SELECT id FROM events WHERE uid = :uid"),
                              { { "uid", e.uid } });
    stored.next();
    const qint64 id = stored.value(0).toLongLong();
    stored.finish();
    // Only after this are both rows visible to other tools.
    transaction.commit();
    return id;
}

// One row per module. The subqueries use MAX and ORDER BY on the text column at_utc; ties in time
// go to the higher id, i.e. the event inserted later.
QList<ModuleSummary> RecordsDatabase::modules()
{
    QSqlDatabase connection = db();
    // The latest event names the module as it is now; the last calibration and check give the
    // dates the window shows.
    QSqlQuery q = RunSql(
        connection,
        QStringLiteral(
            "SELECT m.id, m.type_code, m.letter, m.number, "
            "(SELECT MAX(at_utc) FROM events WHERE module_id = m.id AND kind = 'calibration'), "
            "(SELECT MAX(at_utc) FROM events WHERE module_id = m.id AND kind = 'check'), "
            "(SELECT verdict FROM events WHERE module_id = m.id AND kind = 'check' "
            " ORDER BY at_utc DESC, id DESC LIMIT 1), "
            "(SELECT COUNT(*) FROM events WHERE module_id = m.id), "
            "l.type_text, l.version, l.manufactured "
            "FROM modules m LEFT JOIN events l ON l.id = (SELECT id FROM events WHERE "
            " module_id = m.id ORDER BY at_utc DESC, id DESC LIMIT 1) "
            "ORDER BY m.letter, m.number, m.type_code"));
    // A module whose events are all gone has NULLs from the LEFT JOIN; they read as empty strings
    // and a count of 0.
    QList<ModuleSummary> list;
    while (q.next()) {
        ModuleSummary s;
        s.moduleId = q.value(0).toLongLong();
        s.module.typeCode = quint16(q.value(1).toInt());
        s.module.letter = q.value(2).toString();
        s.module.number = quint16(q.value(3).toInt());
        // Example: a module with checks but no calibration gets lastCalibration nullopt and
        // DueDate gives no date.
        s.lastCalibration = moment(q.value(4));
        s.lastCheck = moment(q.value(5));
        // Empty when the module has no check yet.
        s.lastCheckVerdict = q.value(6).toString();
        s.events = q.value(7).toInt();
        s.module.typeText = q.value(8).toString();
        s.module.version = q.value(9).toString();
        // Same date handling as eventFromRow: empty or invalid text leaves the date unset.
        const QDate made = QDate::fromString(q.value(10).toString(), Qt::ISODate);
        if (made.isValid())
            s.module.manufactured = made;
        list.append(s);
    }
    return list;
}

// A moduleId of 0 selects no WHERE clause and returns every event, ordered by time and then by id.
QList<RecordEvent> RecordsDatabase::events(qint64 moduleId, bool payloads)
{
    QSqlDatabase connection = db();
    QString columns = EventColumns;
    if (!payloads)
        columns.replace(QStringLiteral("e.payload"), QStringLiteral("''"));
    const QString sql
        = QStringLiteral("SELECT %1 FROM events e JOIN modules m ON m.id = "
                         "e.module_id %2 ORDER BY e.at_utc, e.id")
              .arg(columns, moduleId ? QStringLiteral("WHERE e.module_id = :module") : QString());
    QSqlQuery q
        = moduleId ? RunSql(connection, sql, { { "module", moduleId } }) : RunSql(connection, sql);
    QList<RecordEvent> list;
    while (q.next())
        list.append(eventFromRow(q));
    return list;
}

std::optional<RecordEvent> RecordsDatabase::event(qint64 id)
{
    QSqlDatabase connection = db();
    QSqlQuery q = RunSql(connection,
                         QStringLiteral("SELECT %1 FROM events e JOIN modules m ON m.id = "
                                        "e.module_id WHERE e.id = :id")
                             .arg(EventColumns),
                         { { "id", id } });
    // An id that is not stored gives nullopt. The payload is always read here.
    if (!q.next())
        return std::nullopt;
    return eventFromRow(q);
}
