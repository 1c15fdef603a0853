#pragma once
// The usage grid: the editing variant of the grid. Rows are striped but the current row has no
// colour of its own; changed rows show their change status in the text colour (modified blue,
// inserted green, deleted red and struck through); Enter moves to the next column that can be
// typed in; a title click only tells the host.

#include "controls/dbgrid.h"

namespace controls {

class TVELTDBGridUso : public DBGrid {
    Q_OBJECT
  public:
    explicit TVELTDBGridUso(quotation::Dialogs& dialogs, QWidget* parent = nullptr);

  protected:
    void paintDataCell(CellCanvas& canvas) override;
    void titleClicked(int column) override;
    void titleDoubleClicked(int column) override;
    void enterPressed() override;
};

}  // namespace controls
