// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/timer.h"
#include "records/offlinequeue.h"
#include "records/recordsdatabase.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// Keeps the module history: every event goes to the database, or, while the database cannot be
// reached (server down, file read-only, disk full), into the offline queue, from which it is
// written as soon as the database answers again. The module operation never waits for it.
class Recorder : public QObject
{
    Q_OBJECT
public:
    // Asked once per run when the server wants a password; nothing is a refusal.
    using PasswordAsk = std::function<std::optional<QString>(const QString &place)>;

    Recorder(RecordsConfig config, QString queueFile, QObject *parent = nullptr);
    ~Recorder() override;

    void setPasswordAsk(PasswordAsk ask) { m_ask = std::move(ask); }
    const RecordsConfig &config() const { return m_config; }

    // Raises Exception only when neither the database nor the queue took the event.
    void record(const RecordEvent &event);
    // Writes what waits in the queue; its timer calls it while anything waits.
    void retry();
    int waiting() const;
    // For the status bar: empty while nothing waits.
    QString statusText() const;

    // The database opened for reading; raises Exception when it cannot be reached.
    RecordsDatabase &database();

signals:
    void statusChanged(const QString &text);

private:
    bool reachable();
    void update();

    RecordsConfig m_config;
    OfflineQueue m_queue;
    PasswordAsk m_ask;
    std::optional<QString> m_password;
    bool m_asked = false;
    std::unique_ptr<RecordsDatabase> m_db;
    QString m_reason;
    Timer m_retry;
    QString m_shown;
};
