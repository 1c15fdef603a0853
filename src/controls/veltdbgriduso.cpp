/*
 * The editing variant of the grid. `paintDataCell` fills each cell with the column colour, the
 * grid colour or a stripe, and gives the focused cell a colour of its own. For rows that carry a
 * change status, it redraws the text in a status colour. Title clicks reach the host only when
 * `dgTitleClick` is set, and a title double click is passed on as a plain double click. Enter
 * moves the selection forward to the next visible column that can be typed in, unless the whole
 * grid is read-only.
 */
#include "controls/veltdbgriduso.h"

#include <QPainter>

#include "controls/tablemodel.h"

namespace controls {

TVELTDBGridUso::TVELTDBGridUso(quotation::Dialogs& dialogs, QWidget* parent)
    : DBGrid(dialogs, parent) {
    // `dgTitleClick` is not in this set, so `titleClicked` emits nothing until a host adds that
    // option.
    setOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
               dgTabs | dgConfirmDelete | dgCancelOnExit | dgTitleHotTrack);
    setReadOnly(false);
}

void TVELTDBGridUso::paintDataCell(CellCanvas& c) {
    const GridColumn& col = columns()[c.column];
    // A column without a valid colour of its own takes the grid colour. Only that case, or a
    // column coloured exactly like the grid, gets the row stripe on the next line.
    c.brush = col.color.isValid() ? col.color : color();
    if (c.brush == color()) c.brush = stripeColor(c.row);
    // A non-zero state replaces the fill and text colour chosen so far, whatever the stripe or
    // column colour was.
    if (c.state) {
        c.brush = CorFoco();
        c.fontColor = Qt::black;
    }
    // The cell is drawn in full first, and the host's `OnDrawColumnCell` handler runs after it. A
    // changed row is then drawn a second time below, so its status colour covers whatever the
    // handler painted.
    DefaultDrawColumnCell(c);
    if (OnDrawColumnCell) OnDrawColumnCell(*this, c);

    // The change status is asked of the model for this cell's row and column through
    // `RowStatusRole`. An unmodified row leaves the first drawing as it is.
    const auto status = static_cast<dataset::RowStatus>(
        tableModel()
            ->data(tableModel()->index(c.row, c.column), TableModel::RowStatusRole)
            .toInt());
    const QColor saved = c.fontColor;
    switch (status) {
        case dataset::RowStatus::Modified:
            c.fontColor = QColor(0x00, 0x00, 0xFF);
            DefaultDrawColumnCell(c);
            break;
        case dataset::RowStatus::Inserted:
            c.fontColor = QColor(0x00, 0x80, 0x00);
            DefaultDrawColumnCell(c);
            break;
        case dataset::RowStatus::Deleted:
            c.fontColor = QColor(0xFF, 0x00, 0x00);
            // Strike-out is switched off again right after the draw, so the next cell painted with
            // this canvas font is not struck through.
            c.font.setStrikeOut(true);
            DefaultDrawColumnCell(c);
            c.font.setStrikeOut(false);
            break;
        case dataset::RowStatus::Unmodified:
            break;
    }
    // The text colour is put back after the status redraw, so `paintCheckPicture` sees the colour
    // chosen before the status was applied.
    c.fontColor = saved;
    paintCheckPicture(c);
}

void TVELTDBGridUso::titleClicked(int column) {
    if (options() & dgTitleClick) emit titleClick(column);
}

// A double click anywhere in the grid reaches the host, on a title too.
void TVELTDBGridUso::titleDoubleClicked(int) {
    emit dblClick();
}

void TVELTDBGridUso::enterPressed() {
    // Skip read-only and hidden columns: Enter goes to the next place to type. In a read-only
    // grid every column is read-only.
    if (isReadOnly()) return;
    // The search starts after the selected column and does not wrap. From the last column that can
    // be typed in, Enter leaves the selection where it is.
    for (int i = selectedIndex() + 1; i < columns().size(); ++i) {
        const GridColumn& c = columns()[i];
        if (!c.visible || c.readOnly) continue;
        // The index is looked up by field name through `IndiceColuna` rather than taken from `i`.
        setSelectedIndex(IndiceColuna(c.fieldName, *this));
        return;
    }
}

}  // namespace controls
