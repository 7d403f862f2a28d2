#pragma once

#include "diagnostics/traffic/trafficlog.h"

#include <QAbstractTableModel>

// The rows of a TrafficLog for a table view, one per record kept, oldest first.
class TrafficModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Time, Station, Function, First, Count, Values, Code, Result, Try, Duration };
    static constexpr int ColumnCount = Duration + 1;

    explicit TrafficModel(int capacity, QObject *parent = nullptr);

    const TrafficLog &log() const { return log_; }
    void append(const TrafficRecord &record);
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TrafficLog log_;
};
