#pragma once
// What the consultation grid and the usage grid share: a QTableView over one table of the table
// engine, columns described by field name, striped rows, focus colour, the check column, the
// title row and the indicator column in the grid's fixed colours, and the keyboard rules.
// The two public grids (TVELTDBGridConsulta, TVELTDBGridUso) differ in the hooks below.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <functional>

#include "dataset/table.h"
#include "quotation/dialogs.h"

namespace controls {

class TableModel;

// One column of a grid, bound to a field by name.
struct GridColumn {
    QString fieldName;
    QString title;
    Qt::Alignment titleAlignment = Qt::AlignLeft;
    int width = 64;
    QColor color;  // invalid: the grid's own colour
    bool readOnly = false;
    bool visible = true;
    // Title colours; the consultation grid repaints them to mark the sort column.
    QColor titleColor;      // invalid: the grid's fixed colour
    QColor titleFontColor;  // invalid: the grid's title font colour

    static GridColumn of(QString fieldName, QString title,
                         Qt::Alignment titleAlignment = Qt::AlignLeft, int width = 64,
                         QColor color = {}, bool readOnly = false, bool visible = true) {
        GridColumn c;
        c.fieldName = std::move(fieldName);
        c.title = std::move(title);
        c.titleAlignment = titleAlignment;
        c.width = width;
        c.color = color;
        c.readOnly = readOnly;
        c.visible = visible;
        return c;
    }
};

// Drawing state of a data cell.
enum class CellState {
    None = 0,
    Selected = 1,  // the grid's current cell
    Focused = 2,   // the current cell while the grid has the focus
};
Q_DECLARE_FLAGS(CellStates, CellState)
Q_DECLARE_OPERATORS_FOR_FLAGS(CellStates)

// The canvas handed to the host's cell-drawing hook: the hook may change the colours and font
// and call DBGrid::DefaultDrawColumnCell to paint the cell again with them. Whatever it leaves
// in `brush` is also what the check column fills the cell with.
struct CellCanvas {
    QPainter* painter = nullptr;
    QRect rect;
    int row = -1;     // view index of the row being painted (the table's cursor does not move)
    int column = -1;  // data column
    CellStates state;
    QColor brush;
    QColor fontColor;
    QFont font;
};

class DBGrid : public QTableView {
    Q_OBJECT
  public:
    enum Option {
        dgEditing = 0x1,
        dgTitles = 0x2,
        dgIndicator = 0x4,
        dgColumnResize = 0x8,
        dgColLines = 0x10,
        dgRowLines = 0x20,
        dgTabs = 0x40,
        dgAlwaysShowSelection = 0x80,
        dgConfirmDelete = 0x100,
        dgCancelOnExit = 0x200,
        dgTitleClick = 0x400,
        dgTitleHotTrack = 0x800,
    };
    Q_DECLARE_FLAGS(Options, Option)

    // Refusals the table explains (a required field left empty, a value a field cannot take) and
    // the question before a row is deleted go through `dialogs`, which must outlive the grid.
    explicit DBGrid(quotation::Dialogs& dialogs, QWidget* parent = nullptr);
    ~DBGrid() override;
    quotation::Dialogs& dialogs() const;

    // ---- data
    // The table is not owned. A table destroyed first tells the grid, which then shows nothing.
    void setDataSource(dataset::Table* table);
    dataset::Table* dataSet() const;
    // True when the grid has a table and it is open.
    bool dataSetActive() const;
    TableModel* tableModel() const { return m_model; }

    // ---- columns
    void setColumns(QList<GridColumn> columns);
    int addColumn(const GridColumn& column);
    const QList<GridColumn>& columns() const { return m_columns; }
    GridColumn& column(int index) { return m_columns[index]; }
    // Applies changes made through column(): widths, visibility, read-only, titles.
    void updateColumns();
    // Index of the selected data column (the column of the current cell).
    int selectedIndex() const;
    void setSelectedIndex(int column);

    // ---- settings
    Options options() const { return m_options; }
    void setOptions(Options options);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    QColor color() const { return m_color; }
    void setColor(const QColor& c);
    QColor fixedColor() const { return m_fixedColor; }
    void setFixedColor(const QColor& c);
    QColor gradientStartColor() const { return m_gradientStart; }
    QColor gradientEndColor() const { return m_gradientEnd; }
    void setGradientColors(const QColor& start, const QColor& end);
    QColor titleFontColor() const { return m_titleFontColor; }
    void setTitleFontColor(const QColor& c);

    // ---- check column and colours
    QString CampoCK() const { return m_campoCK; }
    void setCampoCK(const QString& fieldName);
    bool RadioButton() const { return m_radioButton; }
    void setRadioButton(bool on);
    bool CheckBox() const { return m_checkBox; }
    void setCheckBox(bool on);
    bool AutoCheck() const { return m_autoCheck; }
    void setAutoCheck(bool on) { m_autoCheck = on; }
    QColor CorImpar() const { return m_corImpar; }
    void setCorImpar(const QColor& c) { m_corImpar = c; }
    QColor CorPar() const { return m_corPar; }
    void setCorPar(const QColor& c) { m_corPar = c; }
    QColor CorFoco() const { return m_corFoco; }
    void setCorFoco(const QColor& c) { m_corFoco = c; }
    QColor CorLinha() const { return m_corLinha; }
    void setCorLinha(const QColor& c) { m_corLinha = c; }
    bool CampoCKEditar() const { return m_editarCK; }
    void setCampoCKEditar(bool on) { m_editarCK = on; }
    bool Ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool on) { m_ctl3D = on; }
    enum TBorderStyle { bsNone, bsSingle };
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle style);

    // ---- hooks
    // The host's cell drawing, called for every data cell after the grid's own painting.
    std::function<void(DBGrid&, CellCanvas&)> OnDrawColumnCell;
    // The host's key handling, before the grid's; the grid then handles the key it leaves (a
    // changed key moves as that key does), and 0 swallows it.
    std::function<void(DBGrid&, int& key, Qt::KeyboardModifiers)> OnKeyDown;

    // Paints a data cell with the canvas's colours: fill, then the text in the column's alignment.
    void DefaultDrawColumnCell(CellCanvas& canvas);

    // Runs the cell click of a data column, as a mouse click on that cell does.
    void CellClick(int column);

    // Writes what the open cell editor holds through its field, as leaving the cell does, and
    // closes it; false when the field refused it (said through the dialogs; the editor stays
    // open with the text). Every post of the table asks this first; a command that reads the
    // table without posting asks it itself.
    bool writeOpenEditor();

    // Row under the table's cursor as the grid shows it (-1 when none).
    int currentRow() const;
    // The in-place editor is open.
    bool editorOpen() const { return state() == QAbstractItemView::EditingState; }
    // The last click that reached the grid was on a column title (consultation grid only).
    bool CliqueNoTitulo() const { return m_cliqueNoTitulo; }

  signals:
    void cellClick(int column);   // OnCellClick
    void titleClick(int column);  // OnTitleClick (raised by the grids that do not sort)
    void dblClick();              // OnDblClick
    void colEnter();              // the selected column changed

  protected:
    // ---- differences between the two grids
    virtual void paintDataCell(CellCanvas& canvas) = 0;
    virtual void paintTitleCell(QPainter& painter, const QRect& rect, int column);
    virtual void titleClicked(int column);
    virtual void titleDoubleClicked(int column);
    // Enter typed in the grid, before the grid's own Enter handling.
    virtual void enterPressed() {}
    // A double click in the cells; false swallows it.
    virtual bool acceptDoubleClick() { return true; }
    // The last click was on a title, or was when the first or second press of this double click
    // came: a double click that follows a title click is that click's.
    bool titleClickBeforeDoubleClick() const {
        return m_cliqueNoTitulo || m_titleClickAtPress[0] || m_titleClickAtPress[1];
    }

    // Shared painting steps.
    void paintRaisedFrame(QPainter& painter, const QRect& rect) const;
    void paintTitleBackground(QPainter& painter, const QRect& rect, const QColor& color) const;
    void paintTitleText(QPainter& painter, const QRect& rect, int column) const;
    void paintCheckPicture(CellCanvas& canvas) const;
    void paintGridLines(QPainter& painter, const QRect& rect) const;
    QColor stripeColor(int row) const;
    bool isCheckColumn(int column) const;

    bool m_cliqueNoTitulo = false;

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class GridDelegate;
    friend class GridHeader;
    void paintCell(QPainter* painter, const QRect& rect, const QModelIndex& index);
    void paintIndicator(QPainter& painter, const QRect& rect, int row) const;
    // The in-place editor.
    void editorOpened(QWidget* editor, const QModelIndex& index);
    bool writeEditor(QWidget* editor, const QModelIndex& index);
    void handleKey(QKeyEvent* event, int key);
    void syncCurrentFromTable(int row);
    void scrollToCurrentLater();
    void toggleCheck();
    bool canEditCell(const QModelIndex& index) const;
    void gridEnter(bool editorWasOpen);
    void appendFromLastRow();
    void deleteCurrentRow();
    void applyRowHeight();

    TableModel* m_model;
    QList<GridColumn> m_columns;
    Options m_options;
    bool m_readOnly = false;
    bool m_syncing = false;
    bool m_updatingColumns = false;
    int m_lastColumn = -1;
    // The title-click flag as it stood at the last two presses in the cells (the last first).
    bool m_titleClickAtPress[2] = {false, false};
    QPointer<QWidget> m_editor;
    QPersistentModelIndex m_editorIndex;
    bool m_enterInEditor = false;
    bool m_scrollPending = false;

    QColor m_color = Qt::white;
    QColor m_fixedColor;
    QColor m_gradientStart;
    QColor m_gradientEnd;
    QColor m_titleFontColor = Qt::white;

    QString m_campoCK;
    bool m_checkBox = false;
    bool m_radioButton = false;
    bool m_autoCheck = false;
    QColor m_corPar;
    QColor m_corImpar;
    QColor m_corFoco;
    QColor m_corLinha;
    bool m_editarCK = false;
    bool m_ctl3D = true;
    TBorderStyle m_borderStyle = bsSingle;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DBGrid::Options)

// Index of the first column of the grid bound to the field (exact name, case included), or -1.
int IndiceColuna(const QString& fieldName, const DBGrid& grid);

}  // namespace controls
