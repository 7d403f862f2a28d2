// SPDX-License-Identifier: GPL-3.0-or-later
#include "hart/hartgrid.h"

#include "common/palettecolour.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

namespace {
constexpr int Rows = 2;
constexpr int CaptionRow = 0;
const QColor Silver(192, 192, 192);
// The widest cell text: a decimal byte, or the mark of a rejected one.
constexpr QStringView WidestCellText = u"255";
constexpr int CellPadding = 10;
} // namespace

THartGrid::THartGrid(QWidget *parent)
    : QTableWidget(Rows, DataColumnsMax, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (int row = 0; row < Rows; ++row)
        setVerticalHeaderItem(row, new QTableWidgetItem);
    // The caption row looks like a header and is passed by when moving between cells.
    for (int column = 0; column < DataColumnsMax; ++column) {
        auto *caption = new QTableWidgetItem;
        caption->setFlags(Qt::NoItemFlags);
        caption->setTextAlignment(Qt::AlignCenter);
        setItem(CaptionRow, column, caption);
        auto *value = new QTableWidgetItem;
        value->setTextAlignment(Qt::AlignCenter);
        setItem(CaptionRow + 1, column, value);
    }
    fitToFont();
}

void THartGrid::setColCount(int count)
{
    shownColumns = std::clamp(count - 1, 0, int(DataColumnsMax));
    for (int column = 0; column < DataColumnsMax; ++column)
        setColumnHidden(column, column >= shownColumns);
}

QString THartGrid::cell(int column, int row) const
{
    const QTableWidgetItem *item
        = column == 0 ? verticalHeaderItem(row) : this->item(row, column - 1);
    return item ? item->text() : QString();
}

void THartGrid::setCell(int column, int row, const QString &text)
{
    QTableWidgetItem *item = column == 0 ? verticalHeaderItem(row) : this->item(row, column - 1);
    if (item)
        item->setText(text);
}

void THartGrid::setReadOnlyGrid(bool readOnly)
{
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    if (readOnly)
        SetPaletteColour(this, QPalette::Base, Silver);
}

void THartGrid::changeEvent(QEvent *event)
{
    QTableWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitToFont();
}

bool THartGrid::atTabEnd(bool next) const
{
    const QModelIndex current = currentIndex();
    return !current.isValid()
        || (next ? current.column() >= shownColumns - 1 : current.column() <= 0);
}

// Tab goes from value cell to value cell; past the last one (Shift+Tab: before the first) it goes
// on to the next control instead of round the grid again, so the keyboard can leave the grid.
bool THartGrid::focusNextPrevChild(bool next)
{
    if (atTabEnd(next))
        return QWidget::focusNextPrevChild(next);
    return QTableWidget::focusNextPrevChild(next);
}

// The same for Tab typed while a cell is being edited: the text is kept, then the focus leaves.
void THartGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    const bool leaving
        = (forward || hint == QAbstractItemDelegate::EditPreviousItem) && atTabEnd(forward);
    QTableWidget::closeEditor(editor, leaving ? QAbstractItemDelegate::NoHint : hint);
    if (leaving)
        QWidget::focusNextPrevChild(forward);
}

// Columns as narrow as a byte's widest text allows, rows as high as the font needs, and the
// grid exactly as high as its two rows and the scroll bar.
void THartGrid::fitToFont()
{
    const QFontMetrics metrics(font());
    horizontalHeader()->setDefaultSectionSize(metrics.horizontalAdvance(WidestCellText.toString())
                                              + CellPadding);
    verticalHeader()->setDefaultSectionSize(metrics.height() + CellPadding / 2);
    const QBrush captionGround = palette().button();
    const QBrush captionText = palette().buttonText();
    for (int column = 0; column < DataColumnsMax; ++column) {
        item(CaptionRow, column)->setBackground(captionGround);
        item(CaptionRow, column)->setForeground(captionText);
    }
    setFixedHeight(2 * frameWidth() + Rows * verticalHeader()->defaultSectionSize()
                   + horizontalScrollBar()->sizeHint().height());
}
