/*
 * Presents one dataset::Table as a Qt table model without copying rows. Each cell is read on
 * demand, from the table's stored values or, for the row being edited or inserted, from the
 * field's edit buffer. While the table inserts, the model shows one extra row after the stored
 * ones. Writes go through writeCell, which parses the text by field type and assigns it through
 * the table's fields. The observer callbacks turn table events into matching model signals, using
 * m_lastState, m_lastCurrent, m_layout and m_shownRows to tell what the views last saw.
 */
#include "controls/tablemodel.h"

#include <cmath>
#include <exception>

#include "controls/guard.h"
#include "dataset/codepage.h"
#include "dataset/conversions.h"
#include "dataset/datetime.h"
#include "dataset/format.h"

namespace controls {

namespace {

bool isNumeric(dataset::FieldType t) {
    using dataset::FieldType;
    return t == FieldType::Integer || t == FieldType::Unsigned || t == FieldType::Float;
}

// A typed date, by the program's one date rule ("01/02/25" is 2025); false when it is none.
bool parseDate(const QString& text, int32_t& out) {
    return dataset::parseDate(text.toStdString(), dataset::currentYear(), out);
}

}  // namespace

QString formatValue(const dataset::FieldDef& def, const dataset::Value& value) {
    return QString::fromStdString(dataset::displayText(def, value));
}

TableModel::TableModel(quotation::Dialogs& dialogs, QObject* parent)
    : QAbstractTableModel(parent), m_dialogs(dialogs) {
    // The number of rows the views were last told of.
    const auto shown = [this] { m_shownRows = rowCount(); };
    connect(this, &QAbstractItemModel::modelReset, this, shown);
    connect(this, &QAbstractItemModel::rowsInserted, this, shown);
    connect(this, &QAbstractItemModel::rowsRemoved, this, shown);
}

TableModel::~TableModel() {
    // Detaching here means the table never calls back into a destroyed model.
    if (m_table) m_table->removeObserver(this);
}

void TableModel::setTable(dataset::Table* table) {
    // Setting the same table again returns early and skips a needless view reset.
    if (table == m_table) return;
    beginResetModel();
    if (m_table) m_table->removeObserver(this);
    m_table = table;
    m_editByTyping = false;
    m_newRow = false;
    if (m_table) {
        m_table->addObserver(this);
        m_lastState = m_table->state();
        m_lastCurrent = m_table->currentIndex();
        // A table that is already inserting shows its extra row at once.
        m_newRow = m_lastState == dataset::TableState::Insert;
        // Remembered so tableReset can tell whether a later reset kept the same layout.
        m_layout = m_table->active() ? &m_table->layout() : nullptr;
    }
    endResetModel();
}

void TableModel::setColumnFields(std::vector<int> fields) {
    beginResetModel();
    m_fields = std::move(fields);
    // A new column list clears every read-only flag and keeps m_readOnly the same size as
    // m_fields, which flags() relies on when it indexes by column.
    m_readOnly.assign(m_fields.size(), false);
    endResetModel();
}

// A -1 entry, an inactive table or a field index at or past fieldCount all come out as -1, so
// callers test only for a negative result.
int TableModel::fieldOfColumn(int column) const {
    if (column < 0 || column >= static_cast<int>(m_fields.size())) return -1;
    const int f = m_fields[static_cast<size_t>(column)];
    if (!m_table || !m_table->active() || f >= m_table->fieldCount()) return -1;
    return f;
}

void TableModel::setColumnReadOnly(int column, bool readOnly) {
    if (column < 0 || column >= static_cast<int>(m_readOnly.size())) return;
    m_readOnly[static_cast<size_t>(column)] = readOnly;
}

int TableModel::storedRows() const {
    return m_table && m_table->active() ? m_table->recordCount() : 0;
}

int TableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // For example, 10 stored records during an insert give 11 rows, and the new row is view index
    // 10.
    return storedRows() + (m_newRow ? 1 : 0);
}

// Callers must have checked that a table is set and active; this reads m_table without testing it.
const dataset::Value& TableModel::valueOf(int row, int field) const {
    // The new row and the row being edited read the edit buffer through the field.
    if (isNewRow(row) ||
        (row == m_table->currentIndex() && m_table->state() == dataset::TableState::Edit))
        return m_table->field(field).value();
    return m_table->valueAt(row, field);
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QString TableModel::displayText(int row, int column) const {
    const int f = fieldOfColumn(column);
    if (f < 0 || row < 0 || row >= rowCount()) return {};
    const dataset::FieldDef& def = m_table->fields()[static_cast<size_t>(f)];
    return formatValue(def, valueOf(row, f));
}

QString TableModel::editText(int row, int column) const {
    const int f = fieldOfColumn(column);
    if (f < 0 || row < 0 || row >= rowCount()) return {};
    const dataset::FieldDef& def = m_table->fields()[static_cast<size_t>(f)];
    return QString::fromStdString(dataset::editText(def, valueOf(row, f)));
}

Qt::Alignment TableModel::alignment(int column) const {
    const int f = fieldOfColumn(column);
    if (f < 0) return Qt::AlignLeft | Qt::AlignVCenter;
    const dataset::FieldDef& def = m_table->fields()[static_cast<size_t>(f)];
    switch (def.alignment) {
        case dataset::Alignment::Left:
            return Qt::AlignLeft | Qt::AlignVCenter;
        case dataset::Alignment::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case dataset::Alignment::Center:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case dataset::Alignment::Default:
            break;
    }
    // Numbers line up on the right, everything else on the left.
    return (isNumeric(def.type) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return displayText(index.row(), index.column());
        case Qt::EditRole:
            return editText(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return static_cast<int>(alignment(index.column()));
        case RowStatusRole:
            // The unposted row has no stored status, so it always reports Inserted.
            if (isNewRow(index.row())) return static_cast<int>(dataset::RowStatus::Inserted);
            return static_cast<int>(m_table->statusAt(index.row()));
        default:
            return {};
    }
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int field = fieldOfColumn(index.column());
    // A deleted row shown by a status filter can be read, not typed in.
    const bool deleted = !isNewRow(index.row()) && index.row() < storedRows() &&
                         m_table->statusAt(index.row()) == dataset::RowStatus::Deleted;
    if (field >= 0 && !deleted && !m_readOnly[static_cast<size_t>(index.column())]) {
        const auto type = m_table->fields()[static_cast<size_t>(field)].type;
        using dataset::FieldType;
        // Blob, Nested and Opaque fields are never editable in place, whatever the column allows.
        if (type != FieldType::Blob && type != FieldType::Nested && type != FieldType::Opaque)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Going through flags() means read-only columns, deleted rows and non-editable types are
    // refused here too.
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Fields write into the current record's buffer, so the cursor must reach the row first; a
    // refused post of another row stops the write.
    if (!moveToRow(index.row())) return false;
    return writeCell(index.row(), fieldOfColumn(index.column()), value.toString());
}

bool TableModel::writeCell(int row, int fieldIndex, const QString& text) {
    dataset::Field& field = m_table->field(fieldIndex);
    const dataset::FieldType type = field.type();
    try {
        // The first write to a row in Browse puts the table into edit state; a refusal arrives as
        // an exception caught below.
        if (m_table->state() == dataset::TableState::Browse) m_table->edit();
        const QString t = text.trimmed();
        // Blank text clears non-string fields, while string fields go to the last branch and keep
        // the text untrimmed, so "  " is stored as "  ".
        if (t.isEmpty() && type != dataset::FieldType::String &&
            type != dataset::FieldType::WideString) {
            field.clear();
        } else if (type == dataset::FieldType::Float || type == dataset::FieldType::Integer ||
                   type == dataset::FieldType::Unsigned) {
            double v = 0;
            // Integer types refuse any value with a fraction: v = 2.5 differs from trunc(v) = 2,
            // so an error is shown and nothing is assigned.
            if (!dataset::parseNumber(t.toStdString(), v) ||
                (type != dataset::FieldType::Float && v != std::trunc(v))) {
                reportError(QStringLiteral("'%1' não é um valor numérico válido").arg(t));
                return false;
            }
            if (type == dataset::FieldType::Float)
                field.setFloat(v);
            else
                field.setInteger(static_cast<int64_t>(v));
        } else if (type == dataset::FieldType::Date || type == dataset::FieldType::DateTime) {
            int32_t day = 0;
            if (!parseDate(t, day)) {
                reportError(QStringLiteral("'%1' não é uma data válida").arg(t));
                return false;
            }
            // DateTime fields get only the parsed day number.
            if (type == dataset::FieldType::Date)
                field.setDate(day);
            else
                field.setDateTime(day);
        } else {
            field.setString(text.toStdString());
        }
    } catch (const dataset::Abort&) {
        return false;
    } catch (const std::exception& e) {
        m_dialogs.error(e.what());
        return false;
    }
    // The whole row repaints because field rules may have changed other columns too.
    emitRowChanged(row);
    return true;
}

int TableModel::currentRow() const {
    if (!m_table || !m_table->active()) return -1;
    // During an insert the current row is the extra one after the stored rows.
    if (m_newRow) return storedRows();
    return m_table->currentIndex();
}

bool TableModel::moveToRow(int row) {
    if (!m_table || !m_table->active() || row < 0 || row >= rowCount()) return false;
    if (row == currentRow()) return true;
    if (!postEdit()) return false;
    // setRecNo counts from 1, so view row 0 is record 1; success also requires that the cursor
    // actually landed on the row.
    if (!guarded(m_dialogs, [&] { m_table->setRecNo(row + 1); })) return false;
    return m_table->currentIndex() == row;
}

bool TableModel::postEdit() {
    if (!m_table || !m_table->active()) return false;
    if (m_table->state() == dataset::TableState::Browse) return true;
    return guarded(m_dialogs, [&] { m_table->post(); });
}

bool TableModel::beginTyping() {
    if (!m_table || !m_table->active()) return false;
    // An edit or insert already under way counts as success and leaves m_editByTyping unchanged.
    if (m_table->state() != dataset::TableState::Browse) return true;
    if (!guarded(m_dialogs, [&] { m_table->edit(); })) return false;
    // The flag is set only when edit() really entered Edit state, so dropUntouchedEdit cancels
    // nothing else.
    m_editByTyping = m_table->state() == dataset::TableState::Edit;
    return m_table->state() != dataset::TableState::Browse;
}

void TableModel::dropUntouchedEdit() {
    // Cancelled only when typing started the edit and no field has been assigned since.
    if (m_editByTyping && m_table && m_table->state() == dataset::TableState::Edit &&
        !m_table->modified())
        cancelEdit();
}

void TableModel::reportError(const QString& message) const {
    m_dialogs.error(message.toStdString());
}

void TableModel::cancelEdit() {
    if (!m_table || !m_table->active() || m_table->state() == dataset::TableState::Browse) return;
    guarded(m_dialogs, [&] { m_table->cancel(); });
}

void TableModel::emitRowChanged(int row) {
    // The empty-columns check avoids building index(row, -1).
    if (row < 0 || row >= rowCount() || m_fields.empty()) return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// The engine tells us after the fact; views only need the begin/end pair to re-read the count.
void TableModel::tableReset(dataset::Table& t) {
    // A reset from the engine becomes a plain repaint when the views' row count and layout still
    // hold, and a full model reset otherwise.
    const bool newRow = t.state() == dataset::TableState::Insert;
    if (sameShape(t, newRow)) {
        // As many rows as the views know, of the same fields (a walk resumed, the rows
        // re-ordered): they repaint what they show, where a reset would make them measure
        // every row again. An open editor sits on a row, so it takes the full reset.
        if (m_shownRows > 0 && !m_fields.empty())
            emit dataChanged(index(0, 0), index(m_shownRows - 1, columnCount() - 1));
    } else {
        beginResetModel();
        m_newRow = newRow;
        m_layout = t.active() ? &t.layout() : nullptr;
        endResetModel();
    }
    // Whichever path ran, the current row is announced so the views follow the cursor.
    m_lastState = t.state();
    m_lastCurrent = t.currentIndex();
    emit currentRowChanged(m_lastCurrent);
}

void TableModel::rowInserted(dataset::Table& t, int viewIndex) {
    // Still flagged for an extra row but no longer inserting means the insert was posted.
    if (m_newRow && t.state() != dataset::TableState::Insert) {
        // The new row was posted and took its place in the order: the extra row goes away
        // and the stored one appears, both at once.
        beginResetModel();
        m_newRow = false;
        endResetModel();
        m_lastCurrent = t.currentIndex();
        emit currentRowChanged(m_lastCurrent);
        return;
    }
    // Any other insertion is passed on as one row at the engine's view index.
    beginInsertRows({}, viewIndex, viewIndex);
    endInsertRows();
}

void TableModel::rowRemoved(dataset::Table&, int viewIndex) {
    beginRemoveRows({}, viewIndex, viewIndex);
    endRemoveRows();
}

void TableModel::rowChanged(dataset::Table& t, int viewIndex, int fieldIndex) {
    // While inserting, changes to the buffer belong to the extra row, whatever index the engine
    // gave.
    if (t.state() == dataset::TableState::Insert && m_newRow) viewIndex = storedRows();
    if (viewIndex < 0 || viewIndex >= rowCount()) return;
    // A negative field index means the whole row changed.
    if (fieldIndex < 0) {
        emitRowChanged(viewIndex);
        return;
    }
    // A field shown in several columns gets a dataChanged for each of them.
    for (size_t c = 0; c < m_fields.size(); ++c) {
        if (m_fields[c] != fieldIndex) continue;
        const QModelIndex i = index(viewIndex, static_cast<int>(c));
        emit dataChanged(i, i);
    }
}

void TableModel::currentChanged(dataset::Table&, int, int newIndex) {
    m_lastCurrent = newIndex;
    // While the extra row is shown it stays the grid's current row, so cursor moves are tracked
    // but not announced.
    if (!m_newRow) emit currentRowChanged(newIndex);
}

bool TableModel::sameShape(const dataset::Table& t, bool newRow) const {
    // An open in-place editor, another layout, a change in the extra row or a different row count
    // each force a full reset.
    return !m_viewEditing && t.active() && &t.layout() == m_layout && newRow == m_newRow &&
           t.recordCount() + (newRow ? 1 : 0) == m_shownRows;
}

void TableModel::aboutToPost(dataset::Table&) {
    // A false answer refuses the post without a message, so the editor's rejected text is not
    // lost.
    if (commitEditor && !commitEditor()) dataset::silentAbort();
}

void TableModel::tableDestroyed(dataset::Table&) {
    // The table is going away, so no removeObserver is called; every piece of table state returns
    // to empty.
    beginResetModel();
    m_table = nullptr;
    m_layout = nullptr;
    m_newRow = false;
    m_editByTyping = false;
    m_lastState = dataset::TableState::Inactive;
    m_lastCurrent = -1;
    endResetModel();
    emit currentRowChanged(-1);
}

void TableModel::stateChanged(dataset::Table& t) {
    // Returning to Browse ends any edit that typing started.
    if (t.state() == dataset::TableState::Browse) m_editByTyping = false;
    const bool inserting = t.state() == dataset::TableState::Insert;
    // Entering insert adds the extra row at the end and makes it current.
    if (inserting && !m_newRow) {
        const int at = storedRows();
        beginInsertRows({}, at, at);
        m_newRow = true;
        endInsertRows();
        m_lastState = t.state();
        emit currentRowChanged(at);
        emit editStateChanged();
        return;
    }
    if (!inserting && m_newRow) {
        // Cancelled (a posted insert came through rowInserted already).
        const int at = storedRows();
        beginRemoveRows({}, at, at);
        m_newRow = false;
        endRemoveRows();
        m_lastState = t.state();
        m_lastCurrent = t.currentIndex();
        emit currentRowChanged(m_lastCurrent);
        emit editStateChanged();
        return;
    }
    // Leaving edit or insert changes the row's status colour and may revert its values.
    const bool wasEditing =
        m_lastState == dataset::TableState::Edit || m_lastState == dataset::TableState::Insert;
    m_lastState = t.state();
    if (wasEditing) emitRowChanged(t.currentIndex());
    // If the cursor also moved, the row left behind repaints as well.
    if (wasEditing && m_lastCurrent != t.currentIndex()) emitRowChanged(m_lastCurrent);
    m_lastCurrent = t.currentIndex();
    emit editStateChanged();
}

}  // namespace controls
