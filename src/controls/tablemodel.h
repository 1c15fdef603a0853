#pragma once
// The Qt item model over one cursor of the table engine, for the grids.
//
// The model copies no rows: every cell is read from the table on demand (valueAt/statusAt), and
// the table's observer notifications become exactly the matching model signals. The table's
// cursor is the grid's current row: moveToRow() moves the cursor (posting an edit in progress
// first), and a cursor moved by anyone else is announced through currentRowChanged().
//
// Cells are written through the table's fields, so the field rules run on every assignment: the
// first key typed in a cell puts the table into edit state, and the row is posted when the grid
// leaves it. A refusal with a message goes to the host's dialogs; a guard's silent abort says
// nothing.

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <vector>

#include "dataset/table.h"
#include "quotation/dialogs.h"

namespace controls {

class TableModel : public QAbstractTableModel, private dataset::TableObserver {
    Q_OBJECT
  public:
    // Extra data roles on top of Qt's.
    enum Role {
        RowStatusRole = Qt::UserRole + 1,  // dataset::RowStatus of the row, as an int
    };

    // Errors are reported through `dialogs`, which must outlive the model.
    explicit TableModel(quotation::Dialogs& dialogs, QObject* parent = nullptr);
    ~TableModel() override;
    quotation::Dialogs& dialogs() const { return m_dialogs; }

    // The table is not owned. A table destroyed first tells the model, which then shows nothing.
    void setTable(dataset::Table* table);
    dataset::Table* table() const { return m_table; }

    // The field shown in each model column (index into the table's fields; -1 shows nothing).
    void setColumnFields(std::vector<int> fields);
    int fieldOfColumn(int column) const;
    // A read-only column refuses edits whatever the field allows.
    void setColumnReadOnly(int column, bool readOnly);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Text of a cell as the grid shows it: the field's display format, Brazilian numbers and dates.
    QString displayText(int row, int column) const;
    // Text offered to the in-place editor: numbers without thousands separators.
    QString editText(int row, int column) const;
    Qt::Alignment alignment(int column) const;

    // Moves the table's cursor to a row, posting an edit in progress first. Returns false when
    // the post is refused (a guard's silent abort, or a dataset error reported through the
    // dialogs); the cursor then stays on its row, still in edit state.
    bool moveToRow(int row);
    // Current row of the table (view index), -1 when none.
    int currentRow() const;
    // Cancels the edit or insert in progress, if any.
    void cancelEdit();
    // Posts the edit or insert in progress; false when refused, as moveToRow().
    bool postEdit();
    // A field was assigned since the row entered edit or insert state, by typing in the grid or
    // by any rule or editor.
    bool typedInRow() const { return m_table && m_table->active() && m_table->modified(); }

    // The first key typed in the view's in-place editor: the table goes into edit state now, so
    // that a post started from anywhere asks the editor for its text. False when the table
    // refuses (a guard's silent abort or a reported error).
    bool beginTyping();
    // The editor closed without a change: an edit that only typing started, with nothing
    // assigned since, is dropped, so that the row stays untouched.
    void dropUntouchedEdit();
    // The view's in-place editor, asked right before every post of the table to write what it
    // holds; false refuses the post (its text was refused, and said so).
    std::function<bool()> commitEditor;

    // The view has an in-place editor open on one of the rows.
    void setViewEditing(bool on) { m_viewEditing = on; }

  signals:
    void currentRowChanged(int row);
    void editStateChanged();

  private:
    void tableReset(dataset::Table&) override;
    void rowInserted(dataset::Table&, int viewIndex) override;
    void rowRemoved(dataset::Table&, int viewIndex) override;
    void rowChanged(dataset::Table&, int viewIndex, int fieldIndex) override;
    void currentChanged(dataset::Table&, int oldIndex, int newIndex) override;
    void stateChanged(dataset::Table&) override;
    void aboutToPost(dataset::Table&) override;
    void tableDestroyed(dataset::Table&) override;

    void emitRowChanged(int row);
    void reportError(const QString& message) const;
    bool sameShape(const dataset::Table& t, bool newRow) const;
    bool writeCell(int row, int field, const QString& text);
    bool isNewRow(int row) const { return m_newRow && row == storedRows(); }
    int storedRows() const;
    const dataset::Value& valueOf(int row, int field) const;

    quotation::Dialogs& m_dialogs;
    dataset::Table* m_table = nullptr;
    std::vector<int> m_fields;
    std::vector<bool> m_readOnly;
    dataset::TableState m_lastState = dataset::TableState::Inactive;
    // A row being inserted lives in the table's edit buffer until it is posted; the model shows
    // it as an extra last row meanwhile, as the grid's user expects to see what is typed.
    bool m_newRow = false;
    int m_lastCurrent = -1;
    // The table is in edit state only because a key was typed in the editor.
    bool m_editByTyping = false;
    bool m_viewEditing = false;
    int m_shownRows = 0;
    const dataset::Layout* m_layout = nullptr;  // of the table as the views last saw it
};

// Text of one stored value of a field, as the grids show it.
QString formatValue(const dataset::FieldDef& def, const dataset::Value& value);

}  // namespace controls
