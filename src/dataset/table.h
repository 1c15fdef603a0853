#pragma once
// The in-memory table engine: rows shared by one or more cursors (tables), fields with change
// events, before/after table events, a change log, a filter, orderings, sums and nested tables.
//
// A Table is a cursor with a current row and a state (browse, edit, insert) over a RowStore.
// Field values are assigned through Field objects, which run the field's change event at once,
// also when the value is the same; handlers may assign other fields, and so re-enter one another.
// Guards refuse an operation by throwing Abort (see silentAbort()), which leaves the row as it was.
//
// The code follows its seams: rowstore.cpp (the rows and their change log), field.cpp (values in
// and out, through the conversions of conversions.h), view.cpp (filter, order, sums, what a cursor
// shows), table.cpp (life cycle, nested cursors, navigation, editing, observers) and savepoint.cpp
// (a run of stores that can be taken back).

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dataset/schema.h"
#include "dataset/value.h"

namespace dataset {

class Table;
class Field;
class Savepoint;

// The silent abort: cancels the operation in progress, shows nothing. Callers that start an
// operation on behalf of the user (a grid, a loader) catch it and stop there.
class Abort : public std::exception {
  public:
    const char* what() const noexcept override { return "Operação cancelada"; }
};
[[noreturn]] void silentAbort();

// Misuse of the engine or a refused operation with a message (a required field left empty).
class DatasetError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class RowStatus : uint8_t { Unmodified, Modified, Inserted, Deleted };
enum class TableState : uint8_t { Inactive, Browse, Edit, Insert };

// A set of change statuses, for the status filter.
class StatusSet {
  public:
    constexpr StatusSet() = default;
    constexpr StatusSet(std::initializer_list<RowStatus> statuses) {
        for (RowStatus s : statuses)
            bits_ |= bit(s);
    }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr bool contains(RowStatus s) const { return (bits_ & bit(s)) != 0; }
    constexpr bool operator==(const StatusSet&) const = default;

  private:
    static constexpr uint8_t bit(RowStatus s) { return uint8_t(1u << static_cast<unsigned>(s)); }
    uint8_t bits_ = 0;
};

struct Row {
    std::unique_ptr<Value[]> values;
    std::unique_ptr<Value[]> original;  // values before the first change since the last merge
    RowStore* owner = nullptr;          // the store whose block holds this row
    uint32_t seq = 0;                   // position in the natural (insertion) order
    RowStatus status = RowStatus::Unmodified;
    uint8_t savepointDepth = 0;  // the innermost savepoint of its store that keeps its old image
};

// The rows of one table level, shared by every cursor open on it.
class RowStore {
  public:
    // Rows are carved out of blocks owned by their store and go back to it when released.
    struct RowRelease {
        void operator()(Row* row) const noexcept;
    };
    using RowPtr = std::unique_ptr<Row, RowRelease>;

    explicit RowStore(std::shared_ptr<const Layout> layout);
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    const Layout& layout() const { return *layout_; }
    const std::shared_ptr<const Layout>& layoutPtr() const { return layout_; }
    int fieldCount() const { return static_cast<int>(layout_->fields.size()); }

    // Live rows in natural order (deleted rows excluded).
    const std::vector<RowPtr>& rows() const { return rows_; }
    size_t size() const { return rows_.size(); }

    // Bulk filling by a file reader: no events, no change log. Values must match the layout
    // (nested fields hold a RowStore of the nested layout, or null).
    Row& appendRaw(std::unique_ptr<Value[]> values, RowStatus status = RowStatus::Unmodified);
    // Rows marked deleted in the change log, with their values, kept for cancelUpdates.
    const std::vector<RowPtr>& deletedRows() const { return deleted_; }
    void appendDeletedRaw(std::unique_ptr<Value[]> values);

    std::unique_ptr<Value[]> newValues() const;  // all null, nested fields with empty stores
    std::unique_ptr<RowStore> deepCopy() const;

    int pendingChanges() const;  // this level and every nested level
    void mergeChangeLog();
    void cancelUpdates();
    // Without a change log (a working table that is never saved), posts and deletes take effect
    // at once: every row stays unmodified and there is nothing to merge or cancel.
    bool logChanges = true;

  private:
    friend class Table;
    friend class Savepoint;
    // The old images kept for one savepoint.
    struct SavepointLog {
        struct Entry {
            Row* row;
            std::unique_ptr<Value[]> image;  // null: the row's original holds its old values
            RowStatus status;                // the row's change status before its first store
            uint8_t depth;                   // the row's savepointDepth before its first store
        };
        RowStore* store = nullptr;  // null once the store is gone
        Savepoint* owner = nullptr;
        std::vector<Entry> entries;
    };
    void attach(Table* cursor);
    // Refuses what a savepoint open on this store (or, nestedToo, on a store of its rows' nested
    // tables) cannot take back.
    bool underSavepoint(bool nestedToo) const;
    void requireNoSavepoint(const char* what, bool nestedToo) const;
    void forgetSavepoints() noexcept;
    // Keeps `old` (the row's values before a store; null when the change log kept them as the
    // row's original) for the innermost savepoint, the first time the row changes under it.
    void keepForSavepoint(Row* row, RowStatus before, std::unique_ptr<Value[]>& old);
    void detach(Table* cursor);
    // Calls `f` on each cursor open when the call begins and still open when its turn comes,
    // from a copy of the list: a cursor that hears may open, close or destroy others. The copy
    // is on the stack for the few cursors a store usually has, since every store of a row goes
    // through here; the list is only searched again once a cursor has come or gone.
    template <typename F>
    void forCursorsAsTheyWere(F&& f) {
        constexpr size_t kFew = 8;
        const size_t n = cursors_.size();
        Table* few[kFew];
        std::vector<Table*> many;
        Table* const* list = few;
        if (n <= kFew) {
            std::copy(cursors_.begin(), cursors_.end(), few);
        } else {
            many = cursors_;
            list = many.data();
        }
        const uint64_t asOf = cursorChanges_;
        for (size_t i = 0; i < n; ++i) {
            if (cursorChanges_ != asOf && !openSince(list[i], asOf)) continue;
            f(*list[i]);
        }
    }
    // Whether `cursor` is open on this store and was opened before the count of comings and
    // goings was `asOf` (a cursor destroyed meanwhile may have left its address to a new one).
    bool openSince(const Table* cursor, uint64_t asOf) const;
    void notifyInserted(Row* row, Table* origin);
    void notifyRemoved(Row* row, Table* origin);
    void notifyChanged(Row* row, const std::vector<int>& changedFields);
    void notifyReset();

    RowPtr newRow();

    // Declared first: the rows below go back to the pool while the store is destroyed.
    std::vector<std::unique_ptr<Row[]>> blocks_;
    size_t blockUsed_ = 0;
    std::vector<Row*> free_;
    bool dying_ = false;

    std::shared_ptr<const Layout> layout_;
    std::vector<int> nestedFields_;  // the layout's nested fields, which every new row gets
    std::vector<RowPtr> rows_;
    std::vector<RowPtr> deleted_;
    std::vector<Table*> cursors_;
    uint64_t cursorChanges_ = 0;  // cursors attached and detached so far
    uint32_t nextSeq_ = 1;
    std::vector<SavepointLog*> savepoints_;  // open on this store, the innermost last
    // The cursors open on it that have an observer: a savepoint begun or ended over it tells
    // nobody when there are none, and a trial begins and ends one for every row it tries.
    int observedCursors_ = 0;
};

class Field {
  public:
    Table& table() const { return *table_; }
    int index() const { return index_; }
    const FieldDef& def() const;
    const std::string& name() const { return def().name; }
    FieldType type() const { return def().type; }
    int size() const { return def().size; }

    // Value of the current row (the edit buffer while editing or inserting).
    const Value& value() const;
    bool isNull() const { return value().isNull(); }
    std::string asString() const;        // UTF-8 text; numbers and dates in plain form; "" for null
    std::string_view asRawText() const;  // stored bytes of a text field (Windows-1252)
    int64_t asInteger() const;           // 0 for null
    double asFloat() const;              // 0 for null (an empty number counts as 0)
    bool asBoolean() const;
    int32_t asDate() const;     // day count; 0 for null
    int32_t asTime() const;     // milliseconds since midnight
    double asDateTime() const;  // days since 30 December 1899, time as fraction
    Table& nested() const;      // the nested table's cursor (FieldType::Nested)

    // Assignments: the table must be in edit or insert state. Each runs onChange afterwards.
    void setString(std::string_view utf8);  // converted to the field's type; "" gives null
    void setRawText(std::string_view cp1252);
    void setInteger(int64_t v);
    void setFloat(double v);
    void setBoolean(bool v);
    void setDate(int32_t dayCount);
    void setTime(int32_t msecs);
    void setDateTime(double v);
    void setBytes(std::string_view bytes);
    void setValue(const Value& v);  // converted to the field's type
    void clear();                   // null

    // Runs on every assignment, also of an equal value, right after the value is stored.
    std::function<void(Field&)> onChange;

  private:
    friend class Table;
    Field(Table* table, int index) : table_(table), index_(index) {}
    void assign(Value v);
    Table* table_;
    int index_;
};

// Receives change notifications, in terms of one cursor's visible rows (view indices).
// Observers may be added and removed while a notification runs: one removed is not called again,
// one added hears from the next notification on.
class TableObserver {
  public:
    virtual ~TableObserver() = default;
    virtual void tableReset(Table&) {}  // opened, closed, reordered, refiltered, resumed
    virtual void rowInserted(Table&, int /*viewIndex*/) {}
    virtual void rowRemoved(Table&, int /*viewIndex*/) {}
    virtual void rowChanged(Table&, int /*viewIndex*/, int /*fieldIndex, -1 whole row*/) {}
    virtual void currentChanged(Table&, int /*oldIndex*/, int /*newIndex*/) {}
    virtual void stateChanged(Table&) {}
    // Right before a row in edit or insert state is stored: an editor still holding typed text
    // writes it now. Throwing Abort here refuses the post.
    virtual void aboutToPost(Table&) {}
    // The table is being destroyed: whoever watches it lets go of it and never calls it again.
    // The table can still be read during the call. Must not throw.
    virtual void tableDestroyed(Table&) {}
    // The change log was merged (changesMerged: the rows as they stand are the stored state now)
    // or cancelled (changesCancelled: the rows stand again as at the last merge), through this
    // cursor. Sent also while controls are disabled: whoever keeps a record of the stored data
    // must hear of both.
    virtual void changesMerged(Table&) {}
    virtual void changesCancelled(Table&) {}
    // A savepoint began on the table's rows, or ended keeping its changes (kept) or putting the
    // rows back. Sent also while controls are disabled, properly nested: whoever keeps a record
    // of the stored data holds what is stored meanwhile until it is kept.
    virtual void savepointBegun(Table&) {}
    virtual void savepointEnded(Table&, bool /*kept*/) {}
};

struct IndexDef {
    std::string name;
    std::string fields;  // "LOTE;ITEMORC"
    bool descending = false;
    bool caseInsensitive = false;
};

class Table {
  public:
    explicit Table(std::string name = {});
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::string& name() const { return name_; }

    // ---- lifecycle
    void createDataSet(Schema fields, std::vector<Property> properties = {});
    void open(std::shared_ptr<RowStore> rows);  // e.g. rows read from a file
    void close();
    bool active() const { return state_ != TableState::Inactive; }
    TableState state() const { return state_; }
    // A second, independent cursor over the same rows (no filter, no order of its own unless
    // keepSettings). Moving it never moves `source`.
    void cloneCursor(Table& source, bool keepSettings = false);
    // Replaces this table's rows with a deep copy of `source`'s rows and layout.
    void copyDataFrom(const Table& source);

    RowStore& store();
    const RowStore& store() const;
    std::shared_ptr<RowStore> sharedStore() const { return owned_; }
    const Layout& layout() const {
        if (!layout_) refuseNoLayout();
        return *layout_;
    }
    const Schema& fields() const { return layout().fields; }

    // ---- fields
    // Changes whenever the table gets new Field objects (a layout of another shape); the handlers
    // attached to the old fields are gone then. Never the same number for two sets of fields.
    uint64_t fieldsGeneration() const { return fieldsGeneration_; }
    int fieldCount() const { return static_cast<int>(fieldObjs_.size()); }
    Field& field(int index);
    Field& field(std::string_view name);      // throws DatasetError when absent
    Field* findField(std::string_view name);  // case-insensitive; null when absent
    Field& operator[](std::string_view name) { return field(name); }

    // ---- navigation over the visible rows
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const;  // 1-based; 0 when empty or inserting a new row
    void setRecNo(int recNo);
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool locate(std::string_view fieldName, const Value& value, bool caseInsensitive = false);
    bool locate(std::string_view fieldName, std::string_view utf8Text,
                bool caseInsensitive = false);
    int currentIndex() const { return cur_; }  // view index of the current row; -1 when none

    // ---- editing
    void append();  // also insert(): new rows go at the end of the natural order
    void insert() { append(); }
    void edit();
    void post();
    void cancel();
    void remove();                   // the dataset's Delete
    void checkBrowseMode();          // posts an edit in progress
    RowStatus updateStatus() const;  // of the current row
    // A field was assigned since the row went into edit or insert state.
    bool modified() const { return modified_; }

    // ---- change log
    int changeCount() const;
    void mergeChangeLog();
    void cancelUpdates();
    // Whether posts go to the change log (the rows' store keeps the setting; see
    // RowStore::logChanges).
    void setLogChanges(bool on);

    // ---- filter "FIELD = value"
    void setFilter(std::string_view expression);
    const std::string& filter() const { return filterText_; }
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }

    // ---- status filter: the change statuses of the rows shown. Empty (the default) shows every
    // row still in the table; a set holding Deleted also shows the rows deleted since the last
    // merge, which can be read but not edited.
    void setStatusFilter(StatusSet statuses);
    StatusSet statusFilter() const { return statusFilter_; }

    // ---- ordering
    void setIndexFieldNames(std::string_view names);  // "LOTE;ITEMORC"; clears indexName
    const std::string& indexFieldNames() const { return indexFieldNames_; }
    std::vector<IndexDef>& indexDefs() { return indexDefs_; }
    void addIndexDef(IndexDef def);
    const IndexDef* findIndexDef(std::string_view name) const;
    void setIndexName(
        std::string_view name);  // throws DatasetError when not defined; clears fields
    const std::string& indexName() const { return indexName_; }

    // ---- sums over the visible rows; null when no row is visible
    void addSumAggregate(std::string name, std::string_view fieldName);
    bool hasAggregate(std::string_view name) const;
    Value aggregate(std::string_view name) const;

    // ---- random access to visible rows (for grids), without moving the cursor
    const Value& valueAt(int viewIndex, int fieldIndex) const;
    RowStatus statusAt(int viewIndex) const;
    const Row* rowAt(int viewIndex) const;

    // ---- misc
    int tag = 0;
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }
    void addObserver(TableObserver* o);
    void removeObserver(TableObserver* o);

    // ---- events
    std::function<void(Table&)> beforeInsert, afterInsert, beforePost, afterPost, beforeDelete,
        afterDelete, afterScroll, afterOpen, afterCancel, beforeEdit;

  private:
    friend class Field;
    friend class RowStore;
    friend class Savepoint;

    struct OrderKey {
        int field;
        bool descending;
        bool caseInsensitive;
    };
    struct Aggregate {
        std::string name;
        std::string fieldName;
    };
    struct Filter {
        int field = -1;
        Value value;
    };

    // Checked on every read and assignment: the checks inline, the messages out of line.
    void requireActive(const char* what) const {
        if (state_ == TableState::Inactive) refuseInactive(what);
    }
    void requireEditing() const {
        if (state_ != TableState::Edit && state_ != TableState::Insert) refuseNotEditing();
    }
    [[noreturn]] void refuseInactive(const char* what) const;
    [[noreturn]] void refuseNotEditing() const;
    [[noreturn]] void refuseNoLayout() const;
    void useLayout(std::shared_ptr<const Layout> layout);
    void attachStore(RowStore* store);
    void openOn(std::shared_ptr<RowStore> owned, RowStore* store);
    void closeDetail();
    void bindDetail(RowStore* store);
    void rebuildView();
    void sortView();
    void refreshView();
    void placeCurrent(const Row* current);
    bool passesFilter(const Row& row) const;
    bool lessThan(const Row& a, const Row& b) const;
    int insertionIndex(const Row* row) const;
    int indexOfRow(const Row* row) const;
    bool keyField(int field) const;
    void parseFilter();
    std::vector<OrderKey> parseOrder(std::string_view names, bool descending,
                                     bool caseInsensitive) const;
    void resolveSettings();
    void onStoreInserted(Row* row, Table* origin);
    void onStoreRemoved(Row* row);
    void onStoreChanged(Row* row, const std::vector<int>& changedFields);
    void onStoreReset();
    void onStoreDestroyed();
    void moveTo(int index, bool fireScroll);
    void syncDetails();
    void setState(TableState s);
    Value* buffer();
    const Value& currentValue(int field) const {
        requireActive("ler um campo");
        if ((state_ == TableState::Edit || state_ == TableState::Insert) && buf_) return buf_[field];
        if (cur_ >= 0 && cur_ < static_cast<int>(view_.size())) return view_[cur_]->values[field];
        return nullValue();
    }
    static const Value& nullValue() noexcept;
    void commitEdit();
    void fieldAssigned(int field);
    // A field the store must compare: assigned during the edit, or changed in the row under it.
    void noteWritten(int field);
    void forgetWritten() noexcept;

    template <typename F>
    void forObservers(F&& f) {
        if (disabled_ > 0) return;
        notifyObservers(f);
    }
    // Calls every observer, also while controls are disabled. Observers may come and go meanwhile:
    // the list is walked by position, and a removed observer only leaves a hole until the outermost
    // notification ends.
    template <typename F>
    void notifyObservers(F&& f) {
        if (observers_.empty()) return;
        struct Scope {
            Table& t;
            explicit Scope(Table& table) : t(table) { ++t.notifying_; }
            ~Scope() { t.endNotification(); }
        } scope(*this);
        for (size_t i = 0, n = observers_.size(); i < n; ++i) {
            if (TableObserver* o = observers_[i]) f(*o);
        }
    }
    void endNotification() noexcept;

    std::string name_;
    std::shared_ptr<RowStore> owned_;  // top-level rows this table keeps alive
    RowStore* store_ = nullptr;
    uint64_t attachedAt_ = 0;  // the store's count of cursors come and gone when this one came
    std::shared_ptr<const Layout> layout_;
    TableState state_ = TableState::Inactive;
    std::vector<std::unique_ptr<Field>> fieldObjs_;
    uint64_t fieldsGeneration_ = 0;
    // Field names without regard to ASCII case, looked up without a copy of the name.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept;
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept;
    };
    std::unordered_map<std::string, int, NameHash, NameEqual> fieldIndex_;  // name -> index
    std::vector<Row*> view_;
    int cur_ = -1;
    bool eof_ = true, bof_ = true;
    std::unique_ptr<Value[]> buf_;  // edit or insert buffer
    bool modified_ = false;
    // The fields assigned since the row went into edit state, each once, and a mark per field:
    // the others still hold the row's own values, so a store compares only these.
    std::vector<int> written_;
    std::vector<uint8_t> writtenMark_;
    std::vector<int> changedSpare_;  // room for the changed fields of the next store

    std::string filterText_;
    bool filtered_ = false;
    Filter filterParsed_;
    std::string indexFieldNames_;
    std::string indexName_;
    std::vector<IndexDef> indexDefs_;
    std::vector<OrderKey> order_;
    std::vector<Aggregate> aggregates_;

    // Nested detail cursors, one per nested field, bound to the current row's rows.
    std::vector<std::unique_ptr<Table>> details_;
    std::vector<int> detailFields_;  // where details_ has one: a row's moves visit only those
    Table* master_ = nullptr;
    int masterField_ = -1;

    StatusSet statusFilter_;

    std::vector<TableObserver*> observers_;  // null: removed during a notification
    int liveObservers_ = 0;                  // those of observers_ not removed
    int notifying_ = 0;
    bool observerHoles_ = false;
    int disabled_ = 0;
};

// Keeps the controls of some tables from repainting for as long as it lives: a long run of stores
// is shown once, when it is over, however it ends.
class ControlsDisabled {
  public:
    explicit ControlsDisabled(std::initializer_list<Table*> tables) : tables_(tables) {
        for (Table* t : tables_)
            t->disableControls();
    }
    ~ControlsDisabled() {
        for (Table* t : tables_)
            t->enableControls();
    }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

  private:
    std::vector<Table*> tables_;
};

// A way back for a run of stores (a trial whose outcome is shown before it is kept): while it is
// open, the first store of a row of its tables' stores keeps the row's values and change status
// as they stood, at no cost when the change log keeps them anyway. rollback() puts every such row
// back as it was and the cursors rebuild their views; release() keeps the changes, as if made
// without it. One still open when it goes is rolled back. Savepoints nest: a rollback takes back
// only what was stored since its own begin; ending one ends first those begun after it on the
// same stores, the same way.
//
// Only row edits are taken back: inserting or deleting rows, merging or cancelling a change log
// of a store under a savepoint throw DatasetError. Cursor positions, filters and orders are the
// caller's (they are not rows). A store destroyed meanwhile is simply left out.
class Savepoint {
  public:
    explicit Savepoint(std::initializer_list<Table*> tables);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    void release();
    // Whether some row was put back.
    bool rollback();
    // Ends what was stored under it as release() (kept) or rollback() does and begins again at
    // once over the same stores, as a new savepoint begun there would: one savepoint for each
    // step of a long run, without making one per step. Whether some row was put back.
    bool restart(bool kept);
    bool open() const { return open_; }

  private:
    bool end(bool kept);
    // Puts this one on top of its stores' savepoints and tells their cursors it has begun.
    void begin();
    // Ends this one's part on its stores: the savepoints begun after it there end first.
    bool endLogs(bool kept);
    void notifyEnded(bool kept);
    static void endLog(RowStore::SavepointLog& log, bool kept);
    // Hands a kept log's rows to the savepoint outside it, at `depth` on the log's store.
    static void keepEntries(RowStore::SavepointLog& log, uint8_t depth);
    // Every store still there has this one innermost and no cursor with an observer.
    bool quietOnTop() const;

    // One per store, never moved (the stores point into it): in `few_` for the few tables a
    // savepoint is usually over, so that beginning one takes no memory, else in `more_`.
    std::array<RowStore::SavepointLog, 6> few_;
    std::vector<RowStore::SavepointLog> more_;
    std::span<RowStore::SavepointLog> logs_;
    bool open_ = true;
};

}  // namespace dataset
