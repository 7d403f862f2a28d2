// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "diagnostics/traffic/trafficlog.h"

#include <QAbstractTableModel>

#include <vector>

// The rows of a TrafficLog for a table view, one per record kept, oldest first. Records come in
// as the link makes them and wait until flush() shows them all at once: a view then follows a
// busy link at the pace it repaints, not at the pace of the link.
class TrafficModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        Time,
        Station,
        Function,
        First,
        Count,
        Values,
        Code,
        Result,
        Try,
        Duration,
        Request,
        Reply
    };
    static constexpr int ColumnCount = Reply + 1;

    explicit TrafficModel(int capacity, QObject *parent = nullptr);

    // The records shown; those still waiting are not in it yet.
    const TrafficLog &log() const { return log_; }
    bool waiting() const { return !pending_.empty(); }
    // Keeps a record for the next flush. A whole ring's worth waiting is flushed at once, so
    // the memory stays bounded even when no flush comes.
    void append(const TrafficRecord &record);
    void flush();
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TrafficLog log_;
    std::vector<TrafficRecord> pending_;
};
