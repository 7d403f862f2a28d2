// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTableWidget>

// One line of HART data bytes: a fixed caption row above a value row, and a fixed caption
// column on the left that stays in view while the bytes scroll. Cells are addressed as
// (column, row) with the caption column as column 0; columns beyond the column count keep
// their texts but are not shown.
class THartGrid : public QTableWidget
{
    Q_OBJECT
public:
    static constexpr int DataColumnsMax = 25;

    explicit THartGrid(QWidget *parent = nullptr);

    int colCount() const { return shownColumns + 1; }
    // Shows the caption column and count - 1 data columns (at most DataColumnsMax).
    void setColCount(int count);

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);

    // Editable value cells, or read-only ones on a silver ground.
    void setReadOnlyGrid(bool readOnly);

protected:
    void changeEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void fitToFont();
    // Whether Tab (next) or Shift+Tab would go round from the last or first value cell.
    bool atTabEnd(bool next) const;

    int shownColumns = DataColumnsMax;
};
