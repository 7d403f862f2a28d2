// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/recordevent.h"

#include <QAbstractTableModel>
#include <QList>

// One module's events for the history window: a model over the list, so that ten thousand
// events show without a widget per cell.
class EventsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setEvents(QList<RecordEvent> events);
    const RecordEvent &event(int row) const { return m_events.at(row); }
    const QList<RecordEvent> &events() const { return m_events; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<RecordEvent> m_events;
};
