// What a cursor shows: the rows that pass its filter, in its order, kept in step with the rows'
// store as they are inserted, changed and removed; the sums over them; random access by position.
#include <algorithm>

#include "dataset/codepage.h"
#include "dataset/conversions.h"
#include "dataset/format.h"
#include "dataset/strings.h"
#include "dataset/table.h"
#include "dataset/table_p.h"

namespace dataset {

bool Table::passesFilter(const Row& row) const {
    // With no status filter, only deleted rows are hidden. With one, a row shows only if its
    // status is in the set, deleted rows included.
    if (statusFilter_.empty()) {
        if (row.status == RowStatus::Deleted) return false;
    } else if (!statusFilter_.contains(row.status)) {
        return false;
    }
    // A negative field means no field test, so every row that passed the status test shows.
    if (!filtered_ || filterParsed_.field < 0) return true;
    const Value& v = row.values[filterParsed_.field];
    // A null field matches only a NULL filter, and a NULL filter matches only null fields. All
    // other pairs compare case-sensitively through compareValues.
    if (v.isNull()) return filterParsed_.value.isNull();
    if (filterParsed_.value.isNull()) return false;
    return compareValues(v, filterParsed_.value, false) == 0;
}

bool Table::lessThan(const Row& a, const Row& b) const {
    for (const auto& k : order_) {
        int c = compareValues(a.values[k.field], b.values[k.field], k.caseInsensitive);
        // A descending key flips the comparison's sign.
        if (c != 0) return k.descending ? c > 0 : c < 0;
    }
    // Rows equal on every key fall back to seq. No two distinct rows compare equal, so the order
    // is total and insertionIndex finds one exact place.
    return a.seq < b.seq;
}

void Table::rebuildView() {
    view_.clear();
    if (!store_) return;
    view_.reserve(store_->rows_.size());
    for (const auto& r : store_->rows_) {
        if (passesFilter(*r)) view_.push_back(r.get());
    }
    // Deleted rows are held apart from live ones in the store. They join the view only when the
    // status filter asks for them, and are appended after the live rows.
    if (statusFilter_.contains(RowStatus::Deleted) && !store_->deleted_.empty()) {
        for (const auto& r : store_->deleted_) {
            if (passesFilter(*r)) view_.push_back(r.get());
        }
        // Deleted rows go back to their places in the natural order.
        if (order_.empty())
            std::sort(view_.begin(), view_.end(),
                      [](const Row* a, const Row* b) { return a->seq < b->seq; });
    }
    // With order keys, sortView sets the final order, so the seq sort above happens only when
    // there are no keys.
    if (!order_.empty()) sortView();
}

// Sorts the view on keys gathered once per row, so that comparisons do not go through each
// row's value array again and again (a large table's rows are far apart in memory).
void Table::sortView() {
    // `keys` holds n×k pointers in row-major order, entry i*k+j being row i's j-th key. The sort
    // moves only indices, so the pointers stay valid.
    const size_t n = view_.size(), k = order_.size();
    struct Entry {
        Row* row;
        uint32_t seq;
    };
    std::vector<Entry> entries(n);
    std::vector<const Value*> keys(n * k);
    for (size_t i = 0; i < n; ++i) {
        entries[i] = {view_[i], view_[i]->seq};
        for (size_t j = 0; j < k; ++j)
            keys[i * k + j] = &view_[i]->values[order_[j].field];
    }
    const auto less = [&](uint32_t a, uint32_t b) {
        for (size_t j = 0; j < k; ++j) {
            const auto& key = order_[j];
            const int c = compareValues(*keys[a * k + j], *keys[b * k + j], key.caseInsensitive);
            if (c != 0) return key.descending ? c > 0 : c < 0;
        }
        // The tie-break on seq matches lessThan, so a view sorted here stays in the order
        // insertionIndex searches.
        return entries[a].seq < entries[b].seq;
    };
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<uint32_t>(i);
    // Files usually come in the order asked for already: one pass tells.
    if (std::is_sorted(order.begin(), order.end(), less)) return;
    std::sort(order.begin(), order.end(), less);
    for (size_t i = 0; i < n; ++i)
        view_[i] = entries[order[i]].row;
}

// view_ must already be in this cursor's order, because lower_bound relies on it.
int Table::insertionIndex(const Row* row) const {
    if (order_.empty()) {
        // Natural order with a row newer than the last shown one is the common insert case. It
        // appends without searching.
        if (view_.empty() || view_.back()->seq < row->seq) return static_cast<int>(view_.size());
        auto it = std::lower_bound(view_.begin(), view_.end(), row,
                                   [](const Row* a, const Row* b) { return a->seq < b->seq; });
        return static_cast<int>(it - view_.begin());
    }
    auto it = std::lower_bound(view_.begin(), view_.end(), row,
                               [this](const Row* a, const Row* b) { return lessThan(*a, *b); });
    return static_cast<int>(it - view_.begin());
}

// A linear search by address. It gives -1 when the row is not shown.
int Table::indexOfRow(const Row* row) const {
    auto it = std::find(view_.begin(), view_.end(), row);
    return it == view_.end() ? -1 : static_cast<int>(it - view_.begin());
}

// A field counts when the active filter tests it or an order key uses it. Changing it can move the
// row, or take it into or out of the view.
bool Table::keyField(int field) const {
    if (filtered_ && filterParsed_.field == field) return true;
    for (const auto& k : order_) {
        if (k.field == field) return true;
    }
    return false;
}

void Table::placeCurrent(const Row* current) {
    const int old = cur_;
    // The current row is still at its index, so only the flags are set.
    if (current && old >= 0 && old < static_cast<int>(view_.size()) && view_[old] == current) {
        bof_ = cur_ <= 0;
        eof_ = false;
        return;
    }
    cur_ = current ? indexOfRow(current) : -1;
    // When the current row is gone, the cursor stays at its old index, clamped into the view. For
    // example, old 7 in a view now 5 long gives 4.
    if (cur_ < 0 && !view_.empty()) cur_ = std::min<int>(std::max(old, 0), view_.size() - 1);
    if (view_.empty()) cur_ = -1;
    bof_ = cur_ <= 0;
    eof_ = view_.empty();
}

void Table::onStoreInserted(Row* row, Table* origin) {
    // A row hidden by the filter is not shown. The cursor that inserted it still brings its
    // details up to date.
    if (!passesFilter(*row)) {
        if (origin == this) syncDetails();
        return;
    }
    const int idx = insertionIndex(row);
    view_.insert(view_.begin() + idx, row);
    const int old = cur_;
    // The inserting cursor moves to the new row. Another cursor keeps its row: inserting at index
    // 2 moves cur_ 3 to 4.
    if (origin == this || cur_ < 0) {
        cur_ = idx;
    } else if (idx <= cur_) {
        ++cur_;
    }
    bof_ = eof_ = false;
    forObservers([&](TableObserver& o) { o.rowInserted(*this, idx); });
    if (old != cur_) forObservers([&](TableObserver& o) { o.currentChanged(*this, old, cur_); });
    if (origin == this) syncDetails();
}

void Table::onStoreRemoved(Row* row) {
    // Deleting a row under a cursor that shows deleted rows changes its status, not its place.
    // Only a row not shown yet is inserted.
    if (row->status == RowStatus::Deleted && passesFilter(*row)) {
        // This cursor shows deleted rows: the row stays, or comes into view, as deleted.
        const int shown = indexOfRow(row);
        if (shown >= 0) {
            forObservers([&](TableObserver& o) { o.rowChanged(*this, shown, -1); });
        } else {
            onStoreInserted(row, nullptr);
        }
        return;
    }
    const int idx = indexOfRow(row);
    if (idx < 0) return;
    const int old = cur_;
    const bool wasCurrent = idx == cur_;
    // An edit of the removed current row is dropped with its buffer, since the row it would write
    // to is gone.
    if (wasCurrent && (state_ == TableState::Edit)) {
        buf_.reset();
        state_ = TableState::Browse;
    }
    view_.erase(view_.begin() + idx);
    // Rows after the removed one shift down by one. When the last row was current, the cursor
    // moves to the new last row.
    if (idx < cur_) --cur_;
    if (cur_ >= static_cast<int>(view_.size())) cur_ = static_cast<int>(view_.size()) - 1;
    if (view_.empty()) {
        cur_ = -1;
        bof_ = eof_ = true;
    }
    forObservers([&](TableObserver& o) { o.rowRemoved(*this, idx); });
    if (wasCurrent || old != cur_) {
        syncDetails();
        forObservers([&](TableObserver& o) { o.currentChanged(*this, old, cur_); });
    }
}

void Table::onStoreChanged(Row* row, const std::vector<int>& changedFields) {
    // The row changed under this cursor's edit (another cursor stored it, a savepoint put it
    // back): the edit's copy of these fields is no longer the row's, and its store writes it back.
    if (state_ == TableState::Edit && cur_ >= 0 && view_[cur_] == row) {
        // Each changed field is marked as written in this edit, so the edit's store writes the
        // buffer's value over the row's new one.
        for (const int f : changedFields)
            noteWritten(f);
    }
    // A row also moves when its new change status takes it into or out of a status filter.
    const bool reposition =
        std::any_of(changedFields.begin(), changedFields.end(),
                    [this](int f) { return keyField(f); }) ||
        (!statusFilter_.empty() && (indexOfRow(row) >= 0) != passesFilter(*row));
    // When nothing moves and no one is listening, there is nothing to do.
    if (!reposition && (observers_.empty() || disabled_ > 0)) return;
    // The row posted is nearly always the current one: no search then.
    const int idx = cur_ >= 0 && view_[cur_] == row ? cur_ : indexOfRow(row);
    if (!reposition) {
        if (idx >= 0) forObservers([&](TableObserver& o) { o.rowChanged(*this, idx, -1); });
        return;
    }
    // The current row is taken before the erase and insert below shift the indices, and
    // placeCurrent finds it again afterwards.
    const Row* current = cur_ >= 0 ? view_[cur_] : nullptr;
    if (idx >= 0) view_.erase(view_.begin() + idx);
    // The row goes back in only if it still passes the filter. A change can take it out of the
    // view.
    if (passesFilter(*row)) view_.insert(view_.begin() + insertionIndex(row), row);
    placeCurrent(current);
    // A moved row changes many indices at once, so observers get a full reset rather than one
    // row's change.
    forObservers([&](TableObserver& o) { o.tableReset(*this); });
}

void Table::onStoreReset() {
    // Every row may have gone back to its original under an edit: its store compares them all.
    if (state_ == TableState::Edit && layout_) {
        for (size_t i = 0; i < layout_->fields.size(); ++i)
            noteWritten(static_cast<int>(i));
    }
    const Row* current = cur_ >= 0 && cur_ < static_cast<int>(view_.size()) ? view_[cur_] : nullptr;
    // The current row may have been freed by cancelUpdates: only its address is compared.
    const int old = cur_;
    rebuildView();
    cur_ = -1;
    // Rows are matched by address, so a row rebuilt at a new address counts as gone, and the
    // cursor goes to the first row.
    if (current) cur_ = indexOfRow(current);
    if (cur_ < 0 && !view_.empty()) cur_ = 0;
    // bof_ is recomputed only when the position changed. eof_ always follows whether the view is
    // empty.
    if (old != cur_) {
        bof_ = cur_ <= 0;
    }
    eof_ = view_.empty();
    syncDetails();
    forObservers([&](TableObserver& o) { o.tableReset(*this); });
}

// ---- filter and order

void Table::setFilter(std::string_view expression) {
    // The previous text is kept so that a filter that fails to parse leaves the old filter in
    // force before the error goes on.
    std::string previous = std::move(filterText_);
    filterText_ = std::string(trim(expression));
    // An inactive table only stores the text. resolveSettings parses it later.
    if (!active()) return;
    try {
        parseFilter();
    } catch (...) {
        filterText_ = std::move(previous);
        parseFilter();
        throw;
    }
    // The text is parsed even while filtering is off, so bad text is rejected at once. Only a
    // filtered view is rebuilt.
    if (filtered_) refreshView();
}

// Accepts only `field = value`, split at the first '='. Examples: "QTY = 5" gives Int 5,
// "PRICE=2.5" gives Float, "NAME='x'" gives Text, and "NAME=null" gives a null value. Integers are
// tried before floats.
void Table::parseFilter() {
    filterParsed_ = Filter{};
    if (filterText_.empty()) return;
    const auto eq = filterText_.find('=');
    if (eq == std::string::npos)
        throw DatasetError(name_ + ": expressão de filtro não aceita: " + filterText_);
    const std::string name(trim(std::string_view(filterText_).substr(0, eq)));
    const std::string_view rhs = trim(std::string_view(filterText_).substr(eq + 1));
    const int f = layout().indexOf(name);
    if (f < 0) throw DatasetError(name_ + ": campo " + name + " não encontrado");
    Filter parsed;
    parsed.field = f;
    // The quotes must open and close the value. The text inside is converted from UTF-8 to
    // Windows-1252, the encoding row text uses. "''" gives empty text.
    if (rhs.size() >= 2 && rhs.front() == '\'' && rhs.back() == '\'') {
        parsed.value = Value::text(utf8ToCp1252(rhs.substr(1, rhs.size() - 2)));
    } else if (upperAscii(rhs) == "NULL") {
        parsed.value = Value();
    } else {
        int64_t i = 0;
        double d = 0;
        if (parseInteger(rhs, i)) {
            parsed.value = Value::integer(i);
        } else if (parseNumber(rhs, d)) {
            parsed.value = Value::floating(d);
        } else {
            throw DatasetError(name_ + ": expressão de filtro não aceita: " + filterText_);
        }
    }
    filterParsed_ = std::move(parsed);
}

void Table::setStatusFilter(StatusSet statuses) {
    if (statuses == statusFilter_) return;
    // checkBrowseMode runs before anything changes, so an error there leaves the old filter in
    // place.
    if (active()) checkBrowseMode();
    statusFilter_ = statuses;
    if (active()) refreshView();
}

void Table::setFiltered(bool on) {
    if (filtered_ == on) return;
    if (active()) checkBrowseMode();
    filtered_ = on;
    if (active()) {
        if (on) parseFilter();
        rebuildView();
        const int old = cur_;
        // Turning filtering on or off moves the cursor to the first row. The current row is not
        // kept.
        cur_ = view_.empty() ? -1 : 0;
        bof_ = true;
        eof_ = view_.empty();
        syncDetails();
        forObservers([&](TableObserver& o) { o.tableReset(*this); });
        if (old != cur_)
            forObservers([&](TableObserver& o) { o.currentChanged(*this, old, cur_); });
    }
}

// Rebuilds the view while keeping the cursor on its row when that row is still shown, and
// otherwise near its old index.
void Table::refreshView() {
    const Row* current = cur_ >= 0 && cur_ < static_cast<int>(view_.size()) ? view_[cur_] : nullptr;
    rebuildView();
    placeCurrent(current);
    syncDetails();
    forObservers([&](TableObserver& o) { o.tableReset(*this); });
}

std::vector<Table::OrderKey> Table::parseOrder(std::string_view names, bool descending,
                                               bool caseInsensitive) const {
    std::vector<OrderKey> keys;
    size_t start = 0;
    // The loop runs while start <= size, so the last piece is handled too. Empty pieces are
    // skipped: "A;;B;" gives A and B. Each key gets the same direction and case setting.
    while (start <= names.size()) {
        size_t end = names.find(';', start);
        if (end == std::string_view::npos) end = names.size();
        const auto name = trim(names.substr(start, end - start));
        if (!name.empty()) {
            const int f = layout().indexOf(name);
            if (f < 0)
                throw DatasetError(name_ + ": campo " + std::string(name) + " não encontrado");
            keys.push_back({f, descending, caseInsensitive});
        }
        start = end + 1;
    }
    return keys;
}

void Table::resolveSettings() {
    order_.clear();
    filterParsed_ = Filter{};
    if (!layout_) return;
    // An index name takes precedence over field names. A name with no definition leaves the order
    // empty here without an error.
    if (!indexName_.empty()) {
        if (const IndexDef* def = findIndexDef(indexName_)) {
            order_ = parseOrder(def->fields, def->descending, def->caseInsensitive);
        }
    } else if (!indexFieldNames_.empty()) {
        order_ = parseOrder(indexFieldNames_, false, false);
    }
    if (filtered_) parseFilter();
}

void Table::setIndexFieldNames(std::string_view names) {
    std::vector<OrderKey> keys;
    // The names are parsed before any setting changes, so an unknown field throws and leaves the
    // old order. Without a layout, no keys are set and the order stays empty.
    if (layout_) keys = parseOrder(names, false, false);
    if (active()) checkBrowseMode();
    indexFieldNames_ = std::string(trim(names));
    indexName_.clear();
    order_ = std::move(keys);
    if (active()) refreshView();
}

void Table::addIndexDef(IndexDef def) {
    // Index names match case-insensitively in ASCII. A definition with a name already present
    // replaces the old one.
    auto it = std::find_if(indexDefs_.begin(), indexDefs_.end(), [&](const IndexDef& d) {
        return upperAscii(d.name) == upperAscii(def.name);
    });
    if (it != indexDefs_.end()) {
        *it = std::move(def);
    } else {
        indexDefs_.push_back(std::move(def));
    }
}

const IndexDef* Table::findIndexDef(std::string_view name) const {
    const auto key = upperAscii(name);
    for (const auto& d : indexDefs_) {
        // The pointer refers into indexDefs_. A later addIndexDef that appends can invalidate it.
        if (upperAscii(d.name) == key) return &d;
    }
    return nullptr;
}

void Table::setIndexName(std::string_view name) {
    std::vector<OrderKey> keys;
    if (!trim(name).empty()) {
        const IndexDef* def = findIndexDef(name);
        if (!def) throw DatasetError(name_ + ": índice " + std::string(name) + " não encontrado");
        if (layout_) keys = parseOrder(def->fields, def->descending, def->caseInsensitive);
    }
    if (active()) checkBrowseMode();
    indexName_ = std::string(trim(name));
    indexFieldNames_.clear();
    order_ = std::move(keys);
    if (active()) refreshView();
}

// ---- aggregates

void Table::addSumAggregate(std::string name, std::string_view fieldName) {
    // The field name is not checked here. aggregate resolves it on every call.
    aggregates_.push_back({std::move(name), std::string(fieldName)});
}

bool Table::hasAggregate(std::string_view name) const {
    const std::string key = upperAscii(name);
    return std::any_of(aggregates_.begin(), aggregates_.end(),
                       [&](const Aggregate& a) { return upperAscii(a.name) == key; });
}

Value Table::aggregate(std::string_view name) const {
    const auto key = upperAscii(name);
    for (const auto& a : aggregates_) {
        if (upperAscii(a.name) != key) continue;
        // An inactive table or an empty view gives null before the field is looked up.
        if (!active() || view_.empty()) return Value();
        const int f = layout().indexOf(a.fieldName);
        if (f < 0) throw DatasetError(name_ + ": campo " + a.fieldName + " não encontrado");
        double sum = 0;
        bool any = false;
        // Only the rows in the view are summed, after the filter. Nulls are skipped, and numberOf
        // counts text as 0. For 2, null and 3.5 the sum is Float 5.5. When every value is null,
        // the result is null.
        for (const Row* r : view_) {
            const Value& v = r->values[f];
            if (v.isNull()) continue;
            sum += numberOf(v);
            any = true;
        }
        return any ? Value::floating(sum) : Value();
    }
    throw DatasetError(name_ + ": soma " + std::string(name) + " não encontrada");
}

// ---- random access

const Row* Table::rowAt(int viewIndex) const {
    if (viewIndex < 0 || viewIndex >= static_cast<int>(view_.size()))
        throw DatasetError(name_ + ": número de registro fora dos limites");
    return view_[viewIndex];
}

const Value& Table::valueAt(int viewIndex, int fieldIndex) const {
    const Row* row = rowAt(viewIndex);
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        throw DatasetError(name_ + ": número de campo fora dos limites");
    // During an edit, the current row reads from the edit buffer, so readers see values not yet
    // stored.
    if (state_ == TableState::Edit && viewIndex == cur_ && buf_) return buf_[fieldIndex];
    return row->values[fieldIndex];
}

RowStatus Table::statusAt(int viewIndex) const {
    return rowAt(viewIndex)->status;
}

}  // namespace dataset
