#pragma once
// The consultation grid: browses a table with striped rows, the whole current row in its own
// colour, 3-D cell edges, and re-orders the table by a click on a column title (ascending, then
// alternating), with a small mark in the sort column's title.

#include "controls/dbgrid.h"

namespace controls {

class TVELTDBGridConsulta : public DBGrid {
    Q_OBJECT
  public:
    explicit TVELTDBGridConsulta(quotation::Dialogs& dialogs, QWidget* parent = nullptr);

    // Whether the data column is the table's sort column, and in which direction, as the title
    // row shows it.
    bool isSortColumn(int column, bool* descending = nullptr) const;

  protected:
    void paintDataCell(CellCanvas& canvas) override;
    void paintTitleCell(QPainter& painter, const QRect& rect, int column) override;
    void titleClicked(int column) override;
    void titleDoubleClicked(int column) override;
    bool acceptDoubleClick() override { return !titleClickBeforeDoubleClick(); }

  private:
    void addIndexPair(dataset::Table& table, const std::string& name);
    void paintSortMark(QPainter& painter, const QRect& rect, int column, bool descending);
    std::string sortFieldName(int column) const;
};

}  // namespace controls
