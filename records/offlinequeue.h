// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/recordevent.h"

#include <QList>
#include <QString>

#include <functional>

// Events that wait for the database: one JSON line each in a local file, appended and synced
// to the disk before append() returns. A file lock keeps two copies of the tool from
// rewriting it under each other. A line that cannot be read back (the tail of an append that
// was killed half-way) moves to the file + ".rejected", never silently away.
class OfflineQueue
{
public:
    explicit OfflineQueue(QString file);

    const QString &file() const { return m_file; }

    // Raises Exception when the line cannot be written.
    void append(const RecordEvent &event);
    QList<RecordEvent> pending() const;
    int size() const;

    // Hands each waiting event to `store` in order; those stored leave the file. The first
    // failure of `store` ends the run and passes on, the rest waiting. Gives how many were
    // stored.
    int drain(const std::function<void(const RecordEvent &)> &store);

private:
    QString m_file;
};
