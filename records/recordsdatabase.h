// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/exception.h"
#include "records/recordevent.h"
#include "records/recordsconfig.h"

#include <QList>
#include <QString>

#include <optional>

class QSqlDatabase;

// What the history window lists for one module: its latest identity and its last events.
struct ModuleSummary
{
    ModuleIdentity module;
    qint64 moduleId = 0;
    std::optional<QDateTime> lastCalibration;
    std::optional<QDateTime> lastCheck;
    QString lastCheckVerdict;
    int events = 0;
};

// The day a module's next calibration is due: the calibration interval after its last one.
std::optional<QDate> DueDate(const std::optional<QDateTime> &lastCalibration, int months);

// Raised by open() when the server wants a password that neither ~/.pgpass nor the run gave.
class PasswordNeeded : public Exception
{
public:
    using Exception::Exception;
};

// One connection to the history database: an SQLite file or a PostgreSQL server, the same
// tables and statements on both. Every write is one transaction.
class RecordsDatabase
{
public:
    explicit RecordsDatabase(RecordsConfig config, QString password = {});
    ~RecordsDatabase();
    RecordsDatabase(const RecordsDatabase &) = delete;
    RecordsDatabase &operator=(const RecordsDatabase &) = delete;

    const RecordsConfig &config() const { return m_config; }

    // Connects and brings the tables to the current version. Raises Exception (PasswordNeeded
    // for a missing password) when the database cannot be used.
    void open();
    bool isOpen() const;
    void close();

    // Stores an event with its module; an event whose uid is already stored is not stored
    // again. Gives the event's id.
    qint64 insert(const RecordEvent &event);

    QList<ModuleSummary> modules();
    // One module's events in time order, or all events when moduleId is 0. A list to look at
    // can leave the payloads out: reading them costs most of a long history's time.
    QList<RecordEvent> events(qint64 moduleId = 0, bool payloads = true);
    std::optional<RecordEvent> event(qint64 id);

private:
    QSqlDatabase db();

    RecordsConfig m_config;
    QString m_password;
    QString m_connection;
};
