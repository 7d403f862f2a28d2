// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/traffic/trafficmodel.h"

#include "diagnostics/traffic/trafficframes.h"
#include "diagnostics/traffic/traffictext.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace {
// A row whose call did not end with code 0 gets this light red background.
const QColor FailedRow(255, 224, 224);
} // namespace

TrafficModel::TrafficModel(int capacity, QObject *parent)
    : QAbstractTableModel(parent)
    , log_(capacity)
{ }

void TrafficModel::append(const TrafficRecord &record)
{
    pending_.push_back(record);
    // Once a whole ring's worth is waiting, it is flushed at once. A batch that size replaces
    // every row anyway, so waiting longer would only grow pending_.
    if (int(pending_.size()) >= log_.capacity())
        flush();
}

void TrafficModel::flush()
{
    if (pending_.empty())
        return;
    const int added = int(pending_.size());
    // When at least capacity records are waiting, none of the rows now shown survive the batch, so
    // a model reset is the only honest signal to the view.
    if (added >= log_.capacity()) {
        // Every row kept changes.
        beginResetModel();
        for (const TrafficRecord &record : pending_)
            log_.append(record);
        endResetModel();
    } else {
        // Otherwise the rows about to be pushed out are removed first, as rows 0 to dropped - 1.
        // After that the log has room for the whole batch, so append drops nothing inside the
        // insert. For example, with capacity 100, 95 rows and 10 waiting, 5 rows are removed and
        // then rows 90 to 99 are inserted.
        const int dropped = std::max(0, log_.size() + added - log_.capacity());
        if (dropped > 0) {
            beginRemoveRows({}, 0, dropped - 1);
            for (int i = 0; i < dropped; ++i)
                log_.dropOldest();
            endRemoveRows();
        }
        beginInsertRows({}, log_.size(), log_.size() + added - 1);
        for (const TrafficRecord &record : pending_)
            log_.append(record);
        endInsertRows();
    }
    pending_.clear();
}

void TrafficModel::clear()
{
    // Records still waiting are dropped as well, so nothing from before the clear appears after
    // it.
    beginResetModel();
    pending_.clear();
    log_.clear();
    endResetModel();
}

int TrafficModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : log_.size();
}

int TrafficModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrafficModel::data(const QModelIndex &index, int role) const
{
    // A row beyond the log's size answers nothing, which guards at() against a stale index.
    if (!index.isValid() || index.row() >= log_.size())
        return {};
    const TrafficRecord &record = log_.at(index.row());
    if (role == Qt::BackgroundRole)
        return record.code == 0 ? QVariant() : QBrush(FailedRow);
    if (role == Qt::TextAlignmentRole) {
        // Text columns align left and numeric columns align right, all centred vertically.
        const bool text = index.column() == Function || index.column() == Values
            || index.column() == Result || index.column() == Request || index.column() == Reply;
        return QVariant::fromValue(Qt::AlignVCenter | (text ? Qt::AlignLeft : Qt::AlignRight));
    }
    if (role == Qt::ToolTipRole && index.column() == Result)
        return TrafficResultText(record.code);
    // The frame columns also put their whole hex text in a tool tip, since the column width fits
    // only short frames.
    if (role == Qt::ToolTipRole && (index.column() == Request || index.column() == Reply))
        return FrameHex(index.column() == Request ? record.request : record.reply);
    if (role != Qt::DisplayRole)
        return {};
    switch (Column(index.column())) {
    case Time:
        return TrafficTimeText(record.time);
    case Station:
        return record.station;
    case Function:
        return TrafficFunctionText(record.function);
    case First:
        return record.first;
    case Count:
        return record.count;
    case Values:
        return TrafficValuesText(record.values);
    case Code:
        return record.code;
    case Result:
        // A message of several lines keeps its row one line high; the tool tip has it whole.
        return TrafficResultText(record.code).replace(u'\n', u' ');
    case Try:
        return record.tryNumber;
    case Duration:
        return TrafficDurationText(record.durationUs, 1);
    case Request:
        return FrameHex(record.request);
    case Reply:
        // When frames are known but no reply byte came, "(нет)" is shown. This keeps a missing
        // reply apart from a library that never handed the bytes over, which shows an empty cell.
        if (record.framesKnown && record.reply.empty())
            return QStringLiteral("(нет)");
        return FrameHex(record.reply);
    }
    return {};
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The titles follow the order of Column. The bounds check below keeps every section index
    // inside the array.
    static const char16_t *const titles[ColumnCount] = {
        u"Время", u"Станция",   u"Функция", u"Регистр",   u"Кол-во", u"Значения",
        u"Код",   u"Результат", u"Попытка", u"Длит., мс", u"Запрос", u"Ответ",
    };
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= ColumnCount)
        return {};
    return QString::fromUtf16(titles[section]);
}
