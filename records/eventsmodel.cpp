// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/eventsmodel.h"

#include "records/accuracycheckdata.h"

#include <QColor>

namespace {
// Column headers in the order of the cases in data(); a new column needs its text here and its
// case there.
const char16_t *const Headers[] = { u"Дата и время", u"Событие",          u"Результат",
                                    u"Оператор",     u"Эталонный прибор", u"Версия программы" };
// Must equal the number of headers; headerData indexes the array with sections below it.
constexpr int Columns = 6;
} // namespace

void EventsModel::setEvents(QList<RecordEvent> events)
{
    // A full reset, so views drop every row and index of the old list before the new one is in
    // place.
    beginResetModel();
    m_events = std::move(events);
    endResetModel();
}

int EventsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows and columns.
    return parent.isValid() ? 0 : int(m_events.size());
}

int EventsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant EventsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_events.size())
        return {};
    const RecordEvent &e = m_events.at(index.row());
    // Only the verdict column is coloured: "PASS" green and any other non-empty verdict red; an
    // empty verdict gets neither colour nor text.
    if (role == Qt::ForegroundRole && index.column() == 2 && !e.verdict.isEmpty())
        return e.verdict == QLatin1String("PASS") ? QColor(0, 128, 0) : QColor(255, 0, 0);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return e.at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case 1:
        return KindText(e.kind);
    case 2:
        return e.verdict.isEmpty() ? QString() : VerdictText(e.verdict == QLatin1String("PASS"));
    case 3:
        return e.operatorName;
    case 4:
        return e.instrument;
    case 5:
        return e.toolVersion;
    default:
        return {};
    }
}

QVariant EventsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Anything but a horizontal display header, or a section outside the headers, gets nothing, so
    // the array is never read out of bounds.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= Columns)
        return {};
    return QString::fromUtf16(Headers[section]);
}
