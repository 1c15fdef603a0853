#include "controls/dbgrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTimer>
#include <cmath>
#include <exception>
#include <utility>

#include "controls/gridimages.h"
#include "controls/guard.h"
#include "controls/syscolors.h"
#include "controls/tablemodel.h"

namespace controls {

// Paints every data cell through the grid, so the two grids keep their rules in one place, and
// lets the grid follow its in-place editor: typing starts the edit, an unchanged text writes
// nothing.
class GridDelegate : public QStyledItemDelegate {
  public:
    explicit GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        m_grid->paintCell(painter, option.rect, index);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_grid->editorOpened(editor, index);
        return editor;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (qobject_cast<QLineEdit*>(editor))
            m_grid->writeEditor(editor, index);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Enter closes the editor later, from the event loop; the grid then runs its Enter.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) m_grid->m_enterInEditor = true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

  private:
    DBGrid* m_grid;
};

// The title row and the indicator column, painted in the grid's fixed colours.
class GridHeader : public QHeaderView {
  public:
    GridHeader(Qt::Orientation o, DBGrid* grid) : QHeaderView(o, grid), m_grid(grid) {}

    // The indicator column is as wide as it was fixed: the view would measure the labels of up
    // to two hundred rows, after every reset, for a width it then clamps to the fixed one.
    QSize sizeHint() const override {
        if (orientation() == Qt::Vertical && minimumWidth() == maximumWidth())
            return {minimumWidth(), defaultSectionSize()};
        return QHeaderView::sizeHint();
    }

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (orientation() == Qt::Horizontal)
            m_grid->paintTitleCell(*painter, rect, logicalIndex);
        else
            m_grid->paintIndicator(*painter, rect, logicalIndex);
    }

  private:
    DBGrid* m_grid;
};

namespace {

const QColor kGridLine(0xC0, 0xC0, 0xC0);

int rowHeightFor(const QFont& font) {
    return QFontMetrics(font).height() + 3;
}

}  // namespace

DBGrid::DBGrid(quotation::Dialogs& dialogs, QWidget* parent)
    : QTableView(parent), m_model(new TableModel(dialogs, this)) {
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
    setVerticalHeader(new GridHeader(Qt::Vertical, this));
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(12);
    setCornerButtonEnabled(false);
    if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(this);

    QFont f(QStringLiteral("DejaVu Sans"), 8);
    setFont(f);
    horizontalHeader()->setFont(f);
    applyRowHeight();

    m_fixedColor = QColor(0x00, 0x9B, 0x9B);
    m_gradientEnd = QColor(0x53, 0xA6, 0xA7);
    m_gradientStart = QColor(0x40, 0x80, 0x80);
    m_corImpar = QColor(0xF7, 0xF7, 0xEF);
    m_corPar = QColor(0xEF, 0xEF, 0xE6);
    m_corFoco = QColor(0xF7, 0xDE, 0x9C);
    m_corLinha = QColor(0xF7, 0xDE, 0x9C);

    connect(m_model, &TableModel::currentRowChanged, this, &DBGrid::syncCurrentFromTable);
    m_model->commitEditor = [this] { return writeOpenEditor(); };
    connect(m_model, &TableModel::editStateChanged, this,
            [this] { verticalHeader()->viewport()->update(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // A reset closed the editor, if one was open.
        m_editor = nullptr;
        m_editorIndex = QPersistentModelIndex();
        m_model->setViewEditing(false);
        updateColumns();
    });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { CellClick(index.column()); });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int logical) { titleClicked(logical); });
    // A column the user widens keeps its width through re-orderings.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) {
                if (logical >= 0 && logical < m_columns.size() && size > 0)
                    m_columns[logical].width = size;
            });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int logical) { titleDoubleClicked(logical); });
}

DBGrid::~DBGrid() {
    m_model->commitEditor = nullptr;
    m_model->setTable(nullptr);
}

quotation::Dialogs& DBGrid::dialogs() const {
    return m_model->dialogs();
}

// ---- data and columns

void DBGrid::setDataSource(dataset::Table* table) {
    m_model->setTable(table);
    updateColumns();
    syncCurrentFromTable(m_model->currentRow());
}

dataset::Table* DBGrid::dataSet() const {
    return m_model->table();
}

bool DBGrid::dataSetActive() const {
    return dataSet() && dataSet()->active();
}

void DBGrid::setColumns(QList<GridColumn> columns) {
    m_columns = std::move(columns);
    updateColumns();
}

int DBGrid::addColumn(const GridColumn& column) {
    m_columns.append(column);
    updateColumns();
    return static_cast<int>(m_columns.size()) - 1;
}

void DBGrid::updateColumns() {
    if (m_updatingColumns) return;
    std::vector<int> fields;
    fields.reserve(static_cast<size_t>(m_columns.size()));
    dataset::Table* t = dataSetActive() ? dataSet() : nullptr;
    for (const GridColumn& c : m_columns) {
        const dataset::Field* f = t ? t->findField(c.fieldName.toStdString()) : nullptr;
        fields.push_back(f ? f->index() : -1);
    }
    const bool changed = [&] {
        if (m_model->columnCount() != static_cast<int>(fields.size())) return true;
        for (size_t i = 0; i < fields.size(); ++i)
            if (m_model->fieldOfColumn(static_cast<int>(i)) != fields[i]) return true;
        return false;
    }();
    if (changed) {
        const QScopedValueRollback guard(m_updatingColumns, true);  // the reset calls back here
        m_model->setColumnFields(fields);
    }
    QHeaderView* h = horizontalHeader();
    h->setSectionResizeMode((m_options & dgColumnResize) ? QHeaderView::Interactive
                                                         : QHeaderView::Fixed);
    for (int i = 0; i < m_columns.size(); ++i) {
        const GridColumn& c = m_columns[i];
        m_model->setColumnReadOnly(i, c.readOnly);
        setColumnHidden(i, !c.visible);
        if (h->sectionSize(i) != c.width && c.visible) h->resizeSection(i, c.width);
    }
    if (changed) syncCurrentFromTable(m_model->currentRow());
    viewport()->update();
    h->viewport()->update();
}

int DBGrid::selectedIndex() const {
    const QModelIndex i = currentIndex();
    if (i.isValid()) return i.column();
    return m_lastColumn >= 0 ? m_lastColumn : 0;
}

void DBGrid::setSelectedIndex(int column) {
    if (column < 0 || column >= m_columns.size()) return;
    const int row = m_model->currentRow();
    m_lastColumn = -1 == row ? column : m_lastColumn;
    if (row < 0) return;
    setCurrentIndex(m_model->index(row, column));
}

int DBGrid::currentRow() const {
    return m_model->currentRow();
}

// ---- settings

void DBGrid::setOptions(Options options) {
    m_options = options;
    horizontalHeader()->setVisible(options & dgTitles);
    verticalHeader()->setVisible(options & dgIndicator);
    setTabKeyNavigation(options & dgTabs);
    setReadOnly(m_readOnly);
    applyRowHeight();
    updateColumns();
}

void DBGrid::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    const bool editing = (m_options & dgEditing) && !m_readOnly;
    setEditTriggers(editing
                        ? (QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::SelectedClicked)
                        : QAbstractItemView::NoEditTriggers);
}

void DBGrid::setColor(const QColor& c) {
    m_color = c;
    viewport()->update();
}

void DBGrid::setFixedColor(const QColor& c) {
    m_fixedColor = c;
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
}

void DBGrid::setGradientColors(const QColor& start, const QColor& end) {
    m_gradientStart = start;
    m_gradientEnd = end;
    horizontalHeader()->viewport()->update();
}

void DBGrid::setTitleFontColor(const QColor& c) {
    m_titleFontColor = c;
    horizontalHeader()->viewport()->update();
}

void DBGrid::setCampoCK(const QString& fieldName) {
    m_campoCK = fieldName;
    viewport()->update();
}

void DBGrid::setBorderStyle(TBorderStyle style) {
    m_borderStyle = style;
    setFrameShape(style == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void DBGrid::setRadioButton(bool on) {
    m_radioButton = on;
    m_checkBox = !on;
}

void DBGrid::setCheckBox(bool on) {
    m_checkBox = on;
    m_radioButton = !on;
}

void DBGrid::applyRowHeight() {
    int h = rowHeightFor(font());
    if (m_options & dgRowLines) ++h;
    verticalHeader()->setDefaultSectionSize(h);
    verticalHeader()->setMinimumSectionSize(h);
    horizontalHeader()->setFixedHeight(rowHeightFor(horizontalHeader()->font()) + 2);
}

// ---- painting

QColor DBGrid::stripeColor(int row) const {
    // Record numbers count from 1: the first row is odd.
    return ((row + 1) % 2 == 1) ? m_corImpar : m_corPar;
}

bool DBGrid::isCheckColumn(int column) const {
    if (m_campoCK.isEmpty() || column < 0 || column >= m_columns.size()) return false;
    const int f = m_model->fieldOfColumn(column);
    if (f < 0) return false;
    const dataset::Field* ck = dataSet()->findField(m_campoCK.toStdString());
    return ck && ck->index() == f;
}

void DBGrid::paintCell(QPainter* painter, const QRect& rect, const QModelIndex& index) {
    if (!dataSetActive() || index.column() >= m_columns.size()) return;
    CellCanvas c;
    c.painter = painter;
    c.rect = rect;
    c.row = index.row();
    c.column = index.column();
    if (index == currentIndex()) {
        c.state |= CellState::Selected;
        if (hasFocus()) c.state |= CellState::Focused;
    }
    c.font = font();
    c.fontColor = Qt::black;
    painter->save();
    paintDataCell(c);
    painter->restore();
    paintGridLines(*painter, rect);
}

void DBGrid::DefaultDrawColumnCell(CellCanvas& c) {
    QPainter& p = *c.painter;
    p.fillRect(c.rect, c.brush);
    const QString text = m_model->displayText(c.row, c.column);
    if (text.isEmpty()) return;
    p.save();
    p.setClipRect(c.rect);
    p.setFont(c.font);
    p.setPen(c.fontColor);
    p.drawText(c.rect.adjusted(2, 0, -2, 0), static_cast<int>(m_model->alignment(c.column)), text);
    p.restore();
}

void DBGrid::paintCheckPicture(CellCanvas& c) const {
    if (!isCheckColumn(c.column)) return;
    c.painter->fillRect(c.rect, c.brush);
    const int f = m_model->fieldOfColumn(c.column);
    const bool marked = m_model->displayText(c.row, c.column) == QStringLiteral("S");
    (void)f;
    GridImage img;
    if (m_checkBox)
        img = marked ? GridImage::CheckBoxOn : GridImage::CheckBoxOff;
    else
        img = marked ? GridImage::RadioOn : GridImage::RadioOff;
    // Half the column width less half the picture, a half going to the even neighbour.
    const int width = columnWidth(c.column);
    const int dx = static_cast<int>(std::nearbyint(width / 2.0 - 8.0));
    c.painter->drawImage(QPoint(c.rect.left() + dx, c.rect.top() + 1), gridImage(img));
}

void DBGrid::paintGridLines(QPainter& p, const QRect& r) const {
    if (!(m_options & (dgColLines | dgRowLines))) return;
    p.save();
    p.setPen(kGridLine);
    if (m_options & dgColLines) p.drawLine(r.topRight(), r.bottomRight());
    if (m_options & dgRowLines) p.drawLine(r.bottomLeft(), r.bottomRight());
    p.restore();
}

void DBGrid::paintRaisedFrame(QPainter& p, const QRect& r) const {
    syscolor::drawEdge(p, r, syscolor::buttonHighlight(palette()),
                       syscolor::buttonShadow(palette()));
}

void DBGrid::paintTitleBackground(QPainter& p, const QRect& r, const QColor& color) const {
    if (color.isValid() && color != m_fixedColor) {
        p.fillRect(r, color);
        return;
    }
    // Titles in the fixed colour are drawn in the grid's gradient.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, m_gradientStart);
    g.setColorAt(1, m_gradientEnd);
    p.fillRect(r, g);
}

void DBGrid::paintTitleText(QPainter& p, const QRect& r, int column) const {
    const GridColumn& c = m_columns[column];
    p.save();
    p.setClipRect(r);
    p.setFont(horizontalHeader()->font());
    p.setPen(c.titleFontColor.isValid() ? c.titleFontColor : m_titleFontColor);
    p.drawText(r.adjusted(2, 0, -2, 0),
               static_cast<int>((c.titleAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
               c.title);
    p.restore();
}

void DBGrid::paintTitleCell(QPainter& p, const QRect& rect, int column) {
    if (column < 0 || column >= m_columns.size()) return;
    paintTitleBackground(p, rect, m_columns[column].titleColor);
    paintRaisedFrame(p, rect);
    paintTitleText(p, rect.adjusted(1, 1, -1, -1), column);
}

void DBGrid::paintIndicator(QPainter& p, const QRect& rect, int row) const {
    paintTitleBackground(p, rect, m_fixedColor);
    paintRaisedFrame(p, rect);
    if (row != m_model->currentRow() || !dataSetActive()) return;
    p.save();
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    const QPoint c = rect.center();
    switch (dataSet()->state()) {
        case dataset::TableState::Edit:  // an I-beam: the row is being typed in
            p.drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
            p.drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
            p.drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
            break;
        case dataset::TableState::Insert:  // an asterisk: a new row
            p.drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
            break;
        default: {
            QPolygon tri;
            tri << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() + 2, c.y())
                << QPoint(c.x() - 2, c.y() + 4);
            p.drawPolygon(tri);
        }
    }
    p.restore();
}

bool DBGrid::eventFilter(QObject* watched, QEvent* event) {
    // The corner above the indicator column wears the title colours too. The view also watches
    // its scroll bars: they keep the style's look.
    if (event->type() == QEvent::Paint && watched->parent() == this) {
        if (auto* w = qobject_cast<QAbstractButton*>(watched)) {
            QPainter p(w);
            const QRect r = w->rect();
            paintTitleBackground(p, r, m_fixedColor);
            paintRaisedFrame(p, r);
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

// ---- current row

void DBGrid::syncCurrentFromTable(int row) {
    const QScopedValueRollback guard(m_syncing, true);
    if (row < 0 || row >= m_model->rowCount()) {
        if (currentIndex().isValid()) selectionModel()->clearCurrentIndex();
        viewport()->update();
        return;
    }
    int column = currentIndex().isValid() ? currentIndex().column() : m_lastColumn;
    if (column < 0 || column >= m_model->columnCount()) {
        column = 0;
        while (column < m_model->columnCount() && isColumnHidden(column))
            ++column;
        if (column >= m_model->columnCount()) column = 0;
    }
    const QModelIndex idx = m_model->index(row, column);
    if (!idx.isValid()) return;
    if (idx != currentIndex()) {
        // The row is brought into view once, when the event loop next runs: a rule walking the
        // rows would otherwise scroll, and copy the screen, at every step.
        const bool autoScroll = hasAutoScroll();
        setAutoScroll(false);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
        setAutoScroll(autoScroll);
    }
    scrollToCurrentLater();
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void DBGrid::scrollToCurrentLater() {
    if (m_scrollPending) return;
    m_scrollPending = true;
    QTimer::singleShot(0, this, [this] {
        m_scrollPending = false;
        if (currentIndex().isValid()) scrollTo(currentIndex());
    });
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The base commits an open editor into the previous cell first, while the table's cursor
    // is still on that row.
    QTableView::currentChanged(current, previous);
    if (current.row() != previous.row()) {
        viewport()->update();
        verticalHeader()->viewport()->update();
    }
    if (!m_syncing && current.isValid() && current.row() != m_model->currentRow()) {
        m_model->moveToRow(current.row());
        // A refused post leaves the table on its row in edit state; so does the grid. A post
        // that moved the row in the order takes the grid along.
        if (m_model->currentRow() != current.row()) {
            syncCurrentFromTable(m_model->currentRow());
            return;
        }
    }
    if (current.isValid() && current.column() != m_lastColumn) {
        m_lastColumn = current.column();
        emit colEnter();
    }
}

// ---- clicks and keys

void DBGrid::CellClick(int column) {
    emit cellClick(column);
    m_cliqueNoTitulo = false;
    if (m_campoCK.isEmpty() || !m_editarCK || !dataSetActive() || dataSet()->isEmpty()) return;
    if (column < 0 || column >= m_columns.size()) return;
    // The column bound to the check field, found as painting finds it.
    if (!isCheckColumn(column) && !m_autoCheck) return;
    toggleCheck();
}

void DBGrid::toggleCheck() {
    dataset::Table& t = *dataSet();
    guarded(dialogs(), [&] {
        if (m_checkBox) {
            t.edit();
            dataset::Field& f = t.field(m_campoCK.toStdString());
            f.setString(f.asString() == "S" ? "N" : "S");
            t.post();
        } else {
            // Only one row may be marked: dropping every unsaved change brings the row marked
            // before back to its stored value. The cursor stays on the clicked row.
            const dataset::Row* row = t.currentIndex() >= 0 ? t.rowAt(t.currentIndex()) : nullptr;
            t.cancelUpdates();
            for (int i = 0; row && i < t.recordCount(); ++i) {
                if (t.rowAt(i) == row) {
                    if (i != t.currentIndex()) t.setRecNo(i + 1);
                    break;
                }
            }
            t.edit();
            t.field(m_campoCK.toStdString()).setString("S");
            t.post();
        }
    });
    viewport()->update();
}

bool DBGrid::canEditCell(const QModelIndex& index) const {
    return index.isValid() && (m_options & dgEditing) && !m_readOnly &&
           (m_model->flags(index) & Qt::ItemIsEditable);
}

void DBGrid::gridEnter(bool editorWasOpen) {
    // Key down: the cell click of the current column.
    CellClick(selectedIndex());
    // Key press: the grid's own move, then Enter toggles the in-place editor.
    enterPressed();
    if (!editorWasOpen && canEditCell(currentIndex())) edit(currentIndex());
}

void DBGrid::appendFromLastRow() {
    dataset::Table& t = *dataSet();
    if (t.state() == dataset::TableState::Insert) return;
    if (!m_model->postEdit()) return;
    guarded(dialogs(), [&] { t.append(); });
}

void DBGrid::deleteCurrentRow() {
    if (!dataSetActive() || m_model->currentRow() < 0) return;
    if ((m_options & dgConfirmDelete) && !dialogs().askYesNo("Excluir registro?", false)) return;
    guarded(dialogs(), [&] { dataSet()->remove(); });
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    if (OnKeyDown) {
        OnKeyDown(*this, key, event->modifiers());
        if (key == 0) {
            event->accept();
            return;
        }
    }
    if (key == event->key()) return handleKey(event, key);
    // The host changed the key: the grid moves as that key moves it.
    QKeyEvent changed(QEvent::KeyPress, key, event->modifiers());
    handleKey(&changed, key);
    event->setAccepted(changed.isAccepted());
}

void DBGrid::handleKey(QKeyEvent* event, int key) {
    const bool editing = (m_options & dgEditing) && !m_readOnly;
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            // Typed in the in-place editor: its delegate commits and closes it next, and the
            // grid's Enter runs from closeEditor.
            if (state() != QAbstractItemView::EditingState) gridEnter(false);
            return;
        case Qt::Key_Escape:
            if (dataSetActive() && dataSet()->state() != dataset::TableState::Browse) {
                m_model->cancelEdit();
                event->accept();
            } else {
                event->ignore();
            }
            return;
        case Qt::Key_Delete:
            if ((event->modifiers() & Qt::ControlModifier) && editing) {
                deleteCurrentRow();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (!(m_options & dgTabs)) {
                event->ignore();
                return;
            }
            break;
        case Qt::Key_Up:
            // Up from a new row nothing was typed into drops it, as leaving the grid does.
            if (dataSetActive() && dataSet()->state() == dataset::TableState::Insert &&
                !m_model->typedInRow() && state() != QAbstractItemView::EditingState) {
                m_model->cancelEdit();
                event->accept();
                CellClick(selectedIndex());
                return;
            }
            break;
        case Qt::Key_Down:
            if (editing && dataSetActive() && m_model->currentRow() == m_model->rowCount() - 1) {
                appendFromLastRow();
                event->accept();
                CellClick(selectedIndex());
                return;
            }
            break;
        default:
            break;
    }
    QTableView::keyPressEvent(event);
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
            CellClick(selectedIndex());
            break;
        default:
            break;
    }
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const auto* line = qobject_cast<QLineEdit*>(editor);
    const bool typed = line && line->isModified();
    const bool enter = std::exchange(m_enterInEditor, false);
    if (editor == m_editor) {
        m_editor = nullptr;
        m_editorIndex = QPersistentModelIndex();
    }
    m_model->setViewEditing(false);
    QTableView::closeEditor(editor, hint);
    switch (hint) {
        case QAbstractItemDelegate::RevertModelCache:
            // Esc: the first drops what was typed in the cell (and the edit that typing alone
            // started), the next cancels the row.
            if (typed)
                m_model->dropUntouchedEdit();
            else
                m_model->cancelEdit();
            break;
        case QAbstractItemDelegate::SubmitModelCache:
            // Enter in the editor; the editor also closes this way when the grid moves to
            // another row, which is no Enter.
            if (enter) gridEnter(true);
            break;
        case QAbstractItemDelegate::EditNextItem:
        case QAbstractItemDelegate::EditPreviousItem:
            CellClick(selectedIndex());
            break;
        default:
            break;
    }
}

void DBGrid::mousePressEvent(QMouseEvent* event) {
    m_titleClickAtPress[1] = m_titleClickAtPress[0];
    m_titleClickAtPress[0] = m_cliqueNoTitulo;
    QTableView::mousePressEvent(event);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !acceptDoubleClick()) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit dblClick();
}

void DBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    // Leaving the grid drops a new row nothing was typed into.
    if ((m_options & dgCancelOnExit) && dataSetActive() &&
        dataSet()->state() == dataset::TableState::Insert && !m_model->typedInRow() &&
        !isPersistentEditorOpen(currentIndex()) && state() != QAbstractItemView::EditingState)
        m_model->cancelEdit();
    viewport()->update();
}

// ---- the in-place editor

void DBGrid::editorOpened(QWidget* editor, const QModelIndex& index) {
    m_model->setViewEditing(true);
    m_editor = editor;
    m_editorIndex = index;
    m_enterInEditor = false;
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) return;
    // The first key typed puts the table into edit state, as typing in any data control does; a
    // table that refuses it takes nothing typed.
    connect(line, &QLineEdit::textEdited, this, [this, line] {
        if (m_model->beginTyping()) return;
        line->setModified(false);
        closeEditor(line, QAbstractItemDelegate::RevertModelCache);
    });
}

bool DBGrid::writeEditor(QWidget* editor, const QModelIndex& index) {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || !index.isValid()) return true;
    // Opening and closing an editor without changing its text leaves the row untouched.
    if (!line->isModified() || line->text() == m_model->editText(index.row(), index.column())) {
        m_model->dropUntouchedEdit();
        return true;
    }
    return m_model->setData(index, line->text());
}

// Asked by the table right before a post: what the open editor holds is written first, through
// the field and its rules; text the field refuses refuses the post and stays in the editor.
bool DBGrid::writeOpenEditor() {
    QWidget* editor = m_editor;
    if (!editor || !m_editorIndex.isValid()) return true;
    const QModelIndex index = m_editorIndex;
    m_editor = nullptr;  // a post inside the write below asks nothing more
    if (!writeEditor(editor, index)) {
        m_editor = editor;
        return false;
    }
    m_editorIndex = QPersistentModelIndex();
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void DBGrid::titleClicked(int) {}

void DBGrid::titleDoubleClicked(int) {}

int IndiceColuna(const QString& fieldName, const DBGrid& grid) {
    const QList<GridColumn>& cols = grid.columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].fieldName == fieldName) return i;
    return -1;
}

}  // namespace controls
