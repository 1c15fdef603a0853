/*
 * Provides a read-only lookup grid built on DBGrid in which clicking a column title sorts the
 * table by that field. A click creates or switches a pair of index definitions named "idx" + field
 * + "Asc" and "idx" + field + "Dec", flipping between them on repeated clicks. When titles are
 * painted, isSortColumn reads the table's current index or field-name ordering back, which decides
 * the title colour and the ascending or descending mark. Data cells are coloured for the current
 * row, stripes and focus before the default drawing, the host's hook, the check picture and raised
 * edges.
 */
#include "controls/veltdbgridconsulta.h"

#include <QHeaderView>
#include <QPainter>
#include <QTimer>
#include <exception>

#include "controls/gridimages.h"
#include "controls/guard.h"
#include "controls/syscolors.h"
#include "controls/tablemodel.h"

namespace controls {

namespace {

const QColor kSortTitleColor(0xC0, 0xDC, 0xC0);

// Blob, memo, nested and opaque fields cannot be sorted; clicks on their titles do nothing.
bool sortableType(dataset::FieldType t) {
    using dataset::FieldType;
    return t != FieldType::Blob && t != FieldType::Memo && t != FieldType::WideMemo &&
           t != FieldType::Nested && t != FieldType::Opaque;
}

}  // namespace

TVELTDBGridConsulta::TVELTDBGridConsulta(quotation::Dialogs& dialogs, QWidget* parent)
    : DBGrid(dialogs, parent) {
    setOptions(dgTitles | dgIndicator | dgColumnResize | dgTabs | dgAlwaysShowSelection |
               dgTitleClick);
    setReadOnly(true);
}

std::string TVELTDBGridConsulta::sortFieldName(int column) const {
    if (!dataSetActive() || column < 0 || column >= columns().size()) return {};
    const int f = tableModel()->fieldOfColumn(column);
    if (f < 0) return {};
    return dataSet()->fields()[static_cast<size_t>(f)].name;
}

bool TVELTDBGridConsulta::isSortColumn(int column, bool* descending) const {
    if (descending) *descending = false;
    const std::string name = sortFieldName(column);
    if (name.empty()) return false;
    dataset::Table& t = *dataSet();
    // An index name takes precedence over a field-name ordering. The descending flag comes from
    // "Dec" in the index name, not from the definition.
    if (!t.indexDefs().empty() && !t.indexName().empty()) {
        const dataset::IndexDef* def = t.findIndexDef(t.indexName());
        if (descending) *descending = t.indexName().find("Dec") != std::string::npos;
        // The definition's field list must equal the one field name exactly, so a multi-field
        // index marks no column.
        return def && def->fields == name;
    }
    // A field-name ordering marks its column only when it is that one field.
    return t.indexFieldNames() == name;
}

void TVELTDBGridConsulta::paintDataCell(CellCanvas& c) {
    const GridColumn& col = columns()[c.column];
    // Order of precedence: the column colour, or else the grid colour; then the current-row
    // colour, or stripes only where the grid colour would show; the focus colour overrides all of
    // these.
    c.brush = col.color.isValid() ? col.color : color();
    if (c.row == currentRow())
        c.brush = CorLinha();
    else if (c.brush == color())
        c.brush = stripeColor(c.row);
    if (c.state) {
        c.brush = CorFoco();
        c.fontColor = Qt::black;
    }
    // The host's handler paints over the default drawing, and the check picture and edges go on
    // top of both.
    DefaultDrawColumnCell(c);
    if (OnDrawColumnCell) OnDrawColumnCell(*this, c);
    paintCheckPicture(c);
    // Raised edges along the top and bottom of every cell.
    QPainter& p = *c.painter;
    p.setPen(syscolor::buttonHighlight(palette()));
    p.drawLine(c.rect.topLeft(), c.rect.topRight());
    p.setPen(syscolor::buttonShadow(palette()));
    p.drawLine(c.rect.bottomLeft(), c.rect.bottomRight());
}

void TVELTDBGridConsulta::paintTitleCell(QPainter& p, const QRect& rect, int column) {
    if (column < 0 || column >= columns().size()) return;
    GridColumn& col = this->column(column);
    bool descending = false;
    const bool sorted = isSortColumn(column, &descending);
    if (dataSetActive()) {
        dataset::Table& t = *dataSet();
        // Only an index ordering tints the title. A field-name ordering leaves whatever colours
        // the column has, and an unsorted column falls back to invalid colours, which means the
        // defaults.
        const bool byIndex = !t.indexDefs().empty() && !t.indexName().empty();
        if (byIndex && sorted) {
            col.titleColor = kSortTitleColor;
            col.titleFontColor = Qt::black;
        } else if (!sorted) {
            col.titleColor = QColor();
            col.titleFontColor = QColor();
        }
    }
    paintTitleBackground(p, rect, col.titleColor);
    paintRaisedFrame(p, rect);
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    paintTitleText(p, inner, column);
    if (sorted) paintSortMark(p, inner, column, descending);
}

void TVELTDBGridConsulta::paintSortMark(QPainter& p, const QRect& r, int column, bool descending) {
    const GridColumn& col = columns()[column];
    const int captionWidth = QFontMetrics(horizontalHeader()->font()).horizontalAdvance(col.title);
    const int width = columnWidth(column);
    // For example, with a caption 70 wide and a column 80 wide, 70 >= 80 - 16, so the column grows
    // to 96 on the next event loop.
    if (captionWidth >= width - kGridImageSize) {
        // Make room for the mark; the next paint checks again.
        QTimer::singleShot(0, this, [this, column, width] {
            // Later paints may queue more timers; once the column has widened, or the user has
            // resized it, they see a different width and do nothing.
            if (columnWidth(column) != width) return;
            setColumnWidth(column, width + kGridImageSize);
        });
    }
    const QImage& mark =
        gridImage(descending ? GridImage::SortDescending : GridImage::SortAscending);
    const Qt::Alignment h = col.titleAlignment & Qt::AlignHorizontal_Mask;
    // Right-aligned titles get the mark left of the caption and left-aligned ones 5 pixels after
    // it; centred titles get no mark.
    if (h & Qt::AlignRight)
        p.drawImage(QPoint(r.left() + width - captionWidth - kGridImageSize, r.top()), mark);
    else if (!(h & Qt::AlignHCenter))
        p.drawImage(QPoint(r.left() + captionWidth + 5, r.top()), mark);
}

void TVELTDBGridConsulta::addIndexPair(dataset::Table& t, const std::string& name) {
    // Both definitions cover the same field and differ in one flag, and ascending is selected
    // first.
    t.addIndexDef({"idx" + name + "Asc", name, false, false});
    t.addIndexDef({"idx" + name + "Dec", name, true, false});
    t.setIndexName("idx" + name + "Asc");
}

void TVELTDBGridConsulta::titleClicked(int column) {
    // The flag is set before any early return, so clicks on unsortable or empty titles set it too.
    m_cliqueNoTitulo = true;
    if (!dataSetActive() || column < 0 || column >= columns().size()) return;
    const int fi = tableModel()->fieldOfColumn(column);
    if (fi < 0) return;
    dataset::Table& t = *dataSet();
    if (!sortableType(t.fields()[static_cast<size_t>(fi)].type)) return;
    const std::string f = t.fields()[static_cast<size_t>(fi)].name;
    guarded(dialogs(), [&] {
        if (t.indexDefs().empty()) {
            const std::string ordering = t.indexFieldNames();
            // When the table is already ordered by this field's name, the first click goes
            // straight to descending.
            if (!ordering.empty() && ordering == f) {
                addIndexPair(t, ordering);
                t.setIndexName("idx" + f + "Dec");
            } else {
                addIndexPair(t, f);
            }
        } else {
            const dataset::IndexDef* def = t.findIndexDef(t.indexName());
            if (!def || def->fields != f) {
                // Another column, or an index name that is not among the definitions (the host
                // switched to a field-name ordering): start again ascending on this column.
                t.indexDefs().clear();
                addIndexPair(t, f);
            } else if (def->descending || def->caseInsensitive) {
                t.setIndexName("idx" + f + "Asc");
            } else {
                t.setIndexName("idx" + f + "Dec");
            }
        }
    });
    // Both the header and the cells repaint, for the new mark and the new row order.
    horizontalHeader()->viewport()->update();
    viewport()->update();
}

// Both clicks of a double click on a title are title clicks already (the order flips twice);
// the host hears no double click.
void TVELTDBGridConsulta::titleDoubleClicked(int) {}

}  // namespace controls
