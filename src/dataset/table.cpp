#include "dataset/table.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "dataset/codepage.h"
#include "dataset/conversions.h"
#include "dataset/datetime.h"
#include "dataset/format.h"
#include "dataset/strings.h"

namespace dataset {

void silentAbort() {
    throw Abort();
}

namespace {

const Value kNull;

bool isNumericKind(ValueKind k) {
    return k == ValueKind::Int || k == ValueKind::Float || k == ValueKind::Bool ||
           k == ValueKind::Date || k == ValueKind::Time || k == ValueKind::DateTime;
}

double numberOf(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Float:
        case ValueKind::DateTime:
            return v.asFloat();
        case ValueKind::Int:
        case ValueKind::Bool:
        case ValueKind::Date:
        case ValueKind::Time:
            return static_cast<double>(v.asInt());
        default:
            return 0;
    }
}

// Orders two values of one column: nulls first, numbers by value, text by bytes.
int compareValues(const Value& a, const Value& b, bool caseInsensitive) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (isNumericKind(a.kind()) && isNumericKind(b.kind())) {
        if (a.kind() == ValueKind::Int && b.kind() == ValueKind::Int) {
            return a.asInt() < b.asInt() ? -1 : (a.asInt() > b.asInt() ? 1 : 0);
        }
        const double x = numberOf(a), y = numberOf(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const auto sa = a.asBytes(), sb = b.asBytes();
    if (!caseInsensitive) {
        const int c = sa.compare(sb);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const size_t n = std::min(sa.size(), sb.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::toupper(static_cast<unsigned char>(sa[i]));
        const int y = std::toupper(static_cast<unsigned char>(sb[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return sa.size() < sb.size() ? -1 : (sa.size() > sb.size() ? 1 : 0);
}

bool sameShape(const Layout& a, const Layout& b) {
    if (a.fields.size() != b.fields.size()) return false;
    for (size_t i = 0; i < a.fields.size(); ++i) {
        if (a.fields[i].name != b.fields[i].name || a.fields[i].type != b.fields[i].type)
            return false;
    }
    return true;
}

// Moves the rows that a row owns through its nested fields from `from` into `to`, so that
// replacing a row's values never frees nested rows that cursors are looking at.
void keepNested(const Layout& layout, Value* from, Value* to) {
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        if (layout.nested[i]) to[i] = std::move(from[i]);
    }
}

std::unique_ptr<Value[]> copyValues(const Layout& layout, const Value* src, bool deepNested) {
    const size_t n = layout.fields.size();
    auto out = std::make_unique<Value[]>(n);
    for (size_t i = 0; i < n; ++i) {
        if (layout.nested[i] && deepNested) {
            const RowStore* child = src[i].asNested();
            if (child) out[i].setNested(child->deepCopy().release());
        } else {
            out[i] = src[i];
        }
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- RowStore

RowStore::RowStore(std::shared_ptr<const Layout> layout) : layout_(std::move(layout)) {}

RowStore::~RowStore() {
    auto cursors = cursors_;
    for (Table* c : cursors)
        c->onStoreDestroyed();
    dying_ = true;
}

namespace {
constexpr size_t kRowsPerBlock = 256;
}

void RowStore::RowRelease::operator()(Row* row) const noexcept {
    row->values.reset();
    row->original.reset();
    row->seq = 0;
    row->status = RowStatus::Unmodified;
    RowStore* store = row->owner;
    if (store->dying_) return;
    try {
        store->free_.push_back(row);
    } catch (...) {
        // Without room to remember it, the row stays unused until the store goes.
    }
}

RowStore::RowPtr RowStore::newRow() {
    Row* row;
    if (!free_.empty()) {
        row = free_.back();
        free_.pop_back();
    } else {
        if (blocks_.empty() || blockUsed_ == kRowsPerBlock) {
            blocks_.push_back(std::make_unique<Row[]>(kRowsPerBlock));
            blockUsed_ = 0;
        }
        row = &blocks_.back()[blockUsed_++];
        row->owner = this;
    }
    return RowPtr(row);
}

Row& RowStore::appendRaw(std::unique_ptr<Value[]> values, RowStatus status) {
    auto row = newRow();
    row->values = std::move(values);
    row->seq = nextSeq_++;
    row->status = status;
    Row* raw = row.get();
    rows_.push_back(std::move(row));
    if (!cursors_.empty()) notifyInserted(raw, nullptr);
    return *raw;
}

void RowStore::appendDeletedRaw(std::unique_ptr<Value[]> values) {
    auto row = newRow();
    row->values = std::move(values);
    row->seq = nextSeq_++;
    row->status = RowStatus::Deleted;
    deleted_.push_back(std::move(row));
}

std::unique_ptr<Value[]> RowStore::newValues() const {
    const size_t n = layout_->fields.size();
    auto values = std::make_unique<Value[]>(n);
    for (size_t i = 0; i < n; ++i) {
        if (layout_->nested[i]) values[i].setNested(new RowStore(layout_->nested[i]));
    }
    return values;
}

std::unique_ptr<RowStore> RowStore::deepCopy() const {
    auto copy = std::make_unique<RowStore>(layout_);
    copy->logChanges = logChanges;
    for (const auto& r : rows_) {
        Row& c = copy->appendRaw(copyValues(*layout_, r->values.get(), true), r->status);
        if (r->original) c.original = copyValues(*layout_, r->original.get(), false);
    }
    for (const auto& r : deleted_) {
        copy->appendDeletedRaw(copyValues(*layout_, r->values.get(), true));
    }
    return copy;
}

int RowStore::pendingChanges() const {
    int n = static_cast<int>(deleted_.size());
    for (const auto& r : rows_) {
        if (r->status != RowStatus::Unmodified) ++n;
        for (size_t i = 0; i < layout_->fields.size(); ++i) {
            if (layout_->nested[i] && r->values[i].asNested())
                n += r->values[i].asNested()->pendingChanges();
        }
    }
    return n;
}

void RowStore::mergeChangeLog() {
    // Cursors showing deleted rows let go of them in the reset below, before they are freed.
    std::vector<RowPtr> dropped = std::move(deleted_);
    deleted_.clear();
    for (auto& r : rows_) {
        r->status = RowStatus::Unmodified;
        r->original.reset();
        for (size_t i = 0; i < layout_->fields.size(); ++i) {
            if (layout_->nested[i] && r->values[i].asNested())
                r->values[i].asNested()->mergeChangeLog();
        }
    }
    notifyReset();
}

void RowStore::cancelUpdates() {
    std::vector<RowPtr> kept;
    kept.reserve(rows_.size() + deleted_.size());
    for (auto& r : rows_) {
        if (r->status == RowStatus::Inserted) continue;
        kept.push_back(std::move(r));
    }
    for (auto& r : deleted_)
        kept.push_back(std::move(r));
    deleted_.clear();
    std::sort(kept.begin(), kept.end(),
              [](const auto& a, const auto& b) { return a->seq < b->seq; });
    for (auto& r : kept) {
        if (r->original) {
            keepNested(*layout_, r->values.get(), r->original.get());
            r->values = std::move(r->original);
        }
        r->status = RowStatus::Unmodified;
        for (size_t i = 0; i < layout_->fields.size(); ++i) {
            if (layout_->nested[i] && r->values[i].asNested())
                r->values[i].asNested()->cancelUpdates();
        }
    }
    // Rows inserted since the last merge are freed only after every cursor has let go of them.
    std::vector<RowPtr> dropped = std::move(rows_);
    rows_ = std::move(kept);
    notifyReset();
}

void RowStore::attach(Table* cursor) {
    cursors_.push_back(cursor);
}

void RowStore::detach(Table* cursor) {
    cursors_.erase(std::remove(cursors_.begin(), cursors_.end(), cursor), cursors_.end());
}

void RowStore::notifyInserted(Row* row, Table* origin) {
    auto cursors = cursors_;
    for (Table* c : cursors)
        c->onStoreInserted(row, origin);
}

void RowStore::notifyRemoved(Row* row, Table*) {
    auto cursors = cursors_;
    for (Table* c : cursors)
        c->onStoreRemoved(row);
}

void RowStore::notifyChanged(Row* row, const std::vector<int>& changedFields) {
    auto cursors = cursors_;
    for (Table* c : cursors)
        c->onStoreChanged(row, changedFields);
}

void RowStore::notifyReset() {
    auto cursors = cursors_;
    for (Table* c : cursors)
        c->onStoreReset();
}

// ---------------------------------------------------------------- Field

const FieldDef& Field::def() const {
    return table_->layout().fields[index_];
}

const Value& Field::value() const {
    return table_->currentValue(index_);
}

std::string_view Field::asRawText() const {
    return value().asBytes();
}

std::string Field::asString() const {
    return valueText(def(), value());
}

int64_t Field::asInteger() const {
    return integerOf(def(), value());
}

double Field::asFloat() const {
    return floatOf(def(), value());
}

bool Field::asBoolean() const {
    const Value& v = value();
    if (v.kind() == ValueKind::Text) {
        const auto s = v.asBytes();
        return !s.empty() &&
               (s[0] == 'T' || s[0] == 't' || s[0] == 'S' || s[0] == 's' || s[0] == '1');
    }
    return numberOf(v) != 0;
}

int32_t Field::asDate() const {
    const Value& v = value();
    if (v.kind() == ValueKind::DateTime) return static_cast<int32_t>(std::floor(v.asDateTime()));
    if (v.kind() == ValueKind::Date) return v.asDate();
    return 0;
}

int32_t Field::asTime() const {
    const Value& v = value();
    if (v.kind() == ValueKind::Time) return v.asTime();
    if (v.kind() == ValueKind::DateTime) {
        const double d = v.asDateTime();
        return static_cast<int32_t>(std::llround((d - std::floor(d)) * kMsecsPerDay));
    }
    return 0;
}

double Field::asDateTime() const {
    const Value& v = value();
    switch (v.kind()) {
        case ValueKind::DateTime:
            return v.asDateTime();
        case ValueKind::Date:
            return v.asDate();
        case ValueKind::Time:
            return static_cast<double>(v.asTime()) / kMsecsPerDay;
        default:
            return 0;
    }
}

Table& Field::nested() const {
    if (type() != FieldType::Nested || !table_->details_[index_])
        throw DatasetError("O campo " + name() + " não é uma tabela");
    return *table_->details_[index_];
}

void Field::assign(Value v) {
    table_->requireEditing();
    table_->buffer()[index_] = std::move(v);
    table_->fieldAssigned(index_);
    if (onChange) onChange(*this);
}

void Field::setRawText(std::string_view cp1252) {
    assign(fromRawText(def(), cp1252));
}
void Field::setString(std::string_view utf8) {
    assign(fromText(def(), utf8));
}
void Field::setInteger(int64_t v) {
    assign(fromInteger(def(), v));
}
void Field::setFloat(double v) {
    assign(fromFloat(def(), v));
}
void Field::setBoolean(bool v) {
    assign(fromBoolean(def(), v));
}
void Field::setDate(int32_t d) {
    assign(fromDate(def(), d));
}
void Field::setTime(int32_t ms) {
    assign(fromTime(def(), ms));
}
void Field::setDateTime(double v) {
    assign(fromDateTime(def(), v));
}
void Field::setBytes(std::string_view bytes) {
    assign(fromBytes(def(), bytes));
}
void Field::setValue(const Value& v) {
    assign(fromValue(def(), v));
}
void Field::clear() {
    assign(fromValue(def(), Value()));
}

// ---------------------------------------------------------------- Table

Table::Table(std::string name) : name_(std::move(name)) {}

Table::~Table() {
    // Widgets bound to this table let go of it now, while it can still be read.
    notifyObservers([&](TableObserver& o) { o.tableDestroyed(*this); });
    observers_.clear();
    details_.clear();
    if (store_) store_->detach(this);
    store_ = nullptr;
    buf_.reset();
    owned_.reset();
}

void Table::requireActive(const char* what) const {
    if (state_ == TableState::Inactive) {
        throw DatasetError((name_.empty() ? std::string() : name_ + ": ") + "não é possível " +
                           what + " com a tabela fechada");
    }
}

void Table::requireEditing() const {
    requireActive("atribuir um campo");
    if (state_ != TableState::Edit && state_ != TableState::Insert) {
        throw DatasetError((name_.empty() ? std::string() : name_ + ": ") +
                           "a tabela não está em edição nem em inclusão");
    }
}

const Layout& Table::layout() const {
    if (!layout_) throw DatasetError(name_ + ": a tabela não tem campos (nunca foi aberta)");
    return *layout_;
}

RowStore& Table::store() {
    if (!store_) throw DatasetError(name_ + ": a tabela está fechada");
    return *store_;
}

const RowStore& Table::store() const {
    if (!store_) throw DatasetError(name_ + ": a tabela está fechada");
    return *store_;
}

void Table::useLayout(std::shared_ptr<const Layout> layout) {
    const bool keep = layout_ && layout && sameShape(*layout_, *layout);
    layout_ = std::move(layout);
    if (keep) {
        for (size_t i = 0; i < details_.size(); ++i) {
            if (details_[i]) details_[i]->useLayout(layout_->nested[i]);
        }
        return;
    }
    fieldObjs_.clear();
    fieldIndex_.clear();
    details_.clear();
    // Numbers are never reused, by this table or any other, so that a number remembered for the
    // old fields can never match the new ones.
    static std::atomic<uint64_t> generations{0};
    fieldsGeneration_ = ++generations;
    if (!layout_) return;
    const auto& fields = layout_->fields;
    fieldObjs_.reserve(fields.size());
    details_.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        fieldObjs_.push_back(std::unique_ptr<Field>(new Field(this, static_cast<int>(i))));
        fieldIndex_.emplace(upperAscii(fields[i].name), static_cast<int>(i));
        if (layout_->nested[i]) {
            auto detail = std::make_unique<Table>(fields[i].name);
            detail->master_ = this;
            detail->masterField_ = static_cast<int>(i);
            detail->useLayout(layout_->nested[i]);
            details_[i] = std::move(detail);
        }
    }
    order_.clear();
    filterParsed_ = Filter{};
}

void Table::attachStore(RowStore* store) {
    if (store_ == store) return;
    if (store_) store_->detach(this);
    store_ = store;
    if (store_) store_->attach(this);
}

void Table::openOn(std::shared_ptr<RowStore> owned, RowStore* store) {
    close();
    useLayout(store->layoutPtr());
    owned_ = std::move(owned);
    attachStore(store);
    state_ = TableState::Browse;
    resolveSettings();
    rebuildView();
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    syncDetails();
    for (auto& d : details_) {
        if (d && d->afterOpen) d->afterOpen(*d);
    }
    forObservers([&](TableObserver& o) { o.tableReset(*this); });
    if (afterOpen) afterOpen(*this);
}

void Table::createDataSet(Schema fields, std::vector<Property> properties) {
    auto store = std::make_shared<RowStore>(Layout::make(std::move(fields), std::move(properties)));
    RowStore* raw = store.get();
    openOn(std::move(store), raw);
}

void Table::open(std::shared_ptr<RowStore> rows) {
    if (!rows) throw DatasetError(name_ + ": não há registros para abrir");
    RowStore* raw = rows.get();
    openOn(std::move(rows), raw);
}

void Table::close() {
    if (state_ == TableState::Inactive && !store_) return;
    closeDetail();
    owned_.reset();
}

// Lets go of the rows (a nested table's rows belong to its master's row) and of every detail.
void Table::closeDetail() {
    buf_.reset();
    for (auto& d : details_) {
        if (d) d->closeDetail();
    }
    attachStore(nullptr);
    view_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    state_ = TableState::Inactive;
    forObservers([&](TableObserver& o) { o.tableReset(*this); });
}

void Table::cloneCursor(Table& source, bool keepSettings) {
    source.requireActive("abrir um segundo cursor");
    if (!source.store_)
        throw DatasetError(source.name_ + ": não há registros para um segundo cursor");
    RowStore* store = source.store_;
    auto owned = source.owned_;
    if (keepSettings) {
        filterText_ = source.filterText_;
        filtered_ = source.filtered_;
        indexFieldNames_ = source.indexFieldNames_;
        indexName_ = source.indexName_;
        indexDefs_ = source.indexDefs_;
    } else {
        filterText_.clear();
        filtered_ = false;
        indexFieldNames_.clear();
        indexName_.clear();
        indexDefs_.clear();
    }
    openOn(std::move(owned), store);
}

void Table::copyDataFrom(const Table& source) {
    auto copy = std::shared_ptr<RowStore>(source.store().deepCopy());
    open(std::move(copy));
}

Field& Table::field(int index) {
    if (index < 0 || index >= fieldCount())
        throw DatasetError(name_ + ": número de campo fora dos limites");
    return *fieldObjs_[index];
}

Field* Table::findField(std::string_view name) {
    auto it = fieldIndex_.find(upperAscii(name));
    return it == fieldIndex_.end() ? nullptr : fieldObjs_[it->second].get();
}

Field& Table::field(std::string_view name) {
    if (Field* f = findField(name)) return *f;
    throw DatasetError((name_.empty() ? std::string() : name_ + ": ") + "campo " +
                       std::string(name) + " não encontrado");
}

// ---- view

bool Table::passesFilter(const Row& row) const {
    if (statusFilter_.empty()) {
        if (row.status == RowStatus::Deleted) return false;
    } else if (!statusFilter_.contains(row.status)) {
        return false;
    }
    if (!filtered_ || filterParsed_.field < 0) return true;
    const Value& v = row.values[filterParsed_.field];
    if (v.isNull()) return filterParsed_.value.isNull();
    if (filterParsed_.value.isNull()) return false;
    return compareValues(v, filterParsed_.value, false) == 0;
}

bool Table::lessThan(const Row& a, const Row& b) const {
    for (const auto& k : order_) {
        int c = compareValues(a.values[k.field], b.values[k.field], k.caseInsensitive);
        if (c != 0) return k.descending ? c > 0 : c < 0;
    }
    return a.seq < b.seq;
}

void Table::rebuildView() {
    view_.clear();
    if (!store_) return;
    view_.reserve(store_->rows_.size());
    for (const auto& r : store_->rows_) {
        if (passesFilter(*r)) view_.push_back(r.get());
    }
    if (statusFilter_.contains(RowStatus::Deleted) && !store_->deleted_.empty()) {
        for (const auto& r : store_->deleted_) {
            if (passesFilter(*r)) view_.push_back(r.get());
        }
        // Deleted rows go back to their places in the natural order.
        if (order_.empty())
            std::sort(view_.begin(), view_.end(),
                      [](const Row* a, const Row* b) { return a->seq < b->seq; });
    }
    if (!order_.empty()) sortView();
}

// Sorts the view on keys gathered once per row, so that comparisons do not go through each
// row's value array again and again (a large table's rows are far apart in memory).
void Table::sortView() {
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

int Table::insertionIndex(const Row* row) const {
    if (order_.empty()) {
        if (view_.empty() || view_.back()->seq < row->seq) return static_cast<int>(view_.size());
        auto it = std::lower_bound(view_.begin(), view_.end(), row,
                                   [](const Row* a, const Row* b) { return a->seq < b->seq; });
        return static_cast<int>(it - view_.begin());
    }
    auto it = std::lower_bound(view_.begin(), view_.end(), row,
                               [this](const Row* a, const Row* b) { return lessThan(*a, *b); });
    return static_cast<int>(it - view_.begin());
}

int Table::indexOfRow(const Row* row) const {
    auto it = std::find(view_.begin(), view_.end(), row);
    return it == view_.end() ? -1 : static_cast<int>(it - view_.begin());
}

bool Table::keyField(int field) const {
    if (filtered_ && filterParsed_.field == field) return true;
    for (const auto& k : order_) {
        if (k.field == field) return true;
    }
    return false;
}

void Table::placeCurrent(const Row* current) {
    const int old = cur_;
    if (current && old >= 0 && old < static_cast<int>(view_.size()) && view_[old] == current) {
        bof_ = cur_ <= 0;
        eof_ = false;
        return;
    }
    cur_ = current ? indexOfRow(current) : -1;
    if (cur_ < 0 && !view_.empty()) cur_ = std::min<int>(std::max(old, 0), view_.size() - 1);
    if (view_.empty()) cur_ = -1;
    bof_ = cur_ <= 0;
    eof_ = view_.empty();
}

void Table::onStoreInserted(Row* row, Table* origin) {
    if (!passesFilter(*row)) {
        if (origin == this) syncDetails();
        return;
    }
    const int idx = insertionIndex(row);
    view_.insert(view_.begin() + idx, row);
    const int old = cur_;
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
    if (wasCurrent && (state_ == TableState::Edit)) {
        buf_.reset();
        state_ = TableState::Browse;
    }
    view_.erase(view_.begin() + idx);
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
    // A row also moves when its new change status takes it into or out of a status filter.
    const bool reposition =
        std::any_of(changedFields.begin(), changedFields.end(),
                    [this](int f) { return keyField(f); }) ||
        (!statusFilter_.empty() && (indexOfRow(row) >= 0) != passesFilter(*row));
    if (!reposition && (observers_.empty() || disabled_ > 0)) return;
    // The row posted is nearly always the current one: no search then.
    const int idx = cur_ >= 0 && view_[cur_] == row ? cur_ : indexOfRow(row);
    if (!reposition) {
        if (idx >= 0) forObservers([&](TableObserver& o) { o.rowChanged(*this, idx, -1); });
        return;
    }
    const Row* current = cur_ >= 0 ? view_[cur_] : nullptr;
    if (idx >= 0) view_.erase(view_.begin() + idx);
    if (passesFilter(*row)) view_.insert(view_.begin() + insertionIndex(row), row);
    placeCurrent(current);
    forObservers([&](TableObserver& o) { o.tableReset(*this); });
}

void Table::onStoreReset() {
    const Row* current = cur_ >= 0 && cur_ < static_cast<int>(view_.size()) ? view_[cur_] : nullptr;
    // The current row may have been freed by cancelUpdates: only its address is compared.
    const int old = cur_;
    rebuildView();
    cur_ = -1;
    if (current) cur_ = indexOfRow(current);
    if (cur_ < 0 && !view_.empty()) cur_ = 0;
    if (old != cur_) {
        bof_ = cur_ <= 0;
    }
    eof_ = view_.empty();
    syncDetails();
    forObservers([&](TableObserver& o) { o.tableReset(*this); });
}

void Table::onStoreDestroyed() {
    store_ = nullptr;
    buf_.reset();
    view_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    if (state_ != TableState::Inactive) state_ = TableState::Browse;
    for (auto& d : details_) {
        if (d) d->bindDetail(nullptr);
    }
    forObservers([&](TableObserver& o) { o.tableReset(*this); });
}

void Table::bindDetail(RowStore* store) {
    if (store_ == store && state_ != TableState::Inactive) return;
    if (state_ == TableState::Edit || state_ == TableState::Insert) buf_.reset();
    attachStore(store);
    state_ = master_ && master_->state_ != TableState::Inactive ? TableState::Browse
                                                                : TableState::Inactive;
    rebuildView();
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    syncDetails();
    forObservers([&](TableObserver& o) { o.tableReset(*this); });
}

void Table::syncDetails() {
    for (size_t i = 0; i < details_.size(); ++i) {
        if (!details_[i]) continue;
        RowStore* s = nullptr;
        if (state_ == TableState::Insert || state_ == TableState::Edit) {
            if (buf_) s = buf_[i].asNested();
        } else if (cur_ >= 0 && cur_ < static_cast<int>(view_.size())) {
            Value& v = view_[cur_]->values[i];
            if (v.isNull()) v.setNested(new RowStore(layout_->nested[i]));
            s = v.asNested();
        }
        details_[i]->bindDetail(s);
    }
}

const Value& Table::currentValue(int field) const {
    requireActive("ler um campo");
    if ((state_ == TableState::Edit || state_ == TableState::Insert) && buf_) return buf_[field];
    if (cur_ >= 0 && cur_ < static_cast<int>(view_.size())) return view_[cur_]->values[field];
    return kNull;
}

Value* Table::buffer() {
    return buf_.get();
}

void Table::fieldAssigned(int field) {
    modified_ = true;
    if (disabled_ > 0 || observers_.empty()) return;
    const int row = state_ == TableState::Insert ? -1 : cur_;
    forObservers([&](TableObserver& o) { o.rowChanged(*this, row, field); });
}

void Table::setState(TableState s) {
    state_ = s;
    modified_ = false;
    forObservers([&](TableObserver& o) { o.stateChanged(*this); });
}

// ---- navigation

int Table::recordCount() const {
    requireActive("contar os registros");
    return static_cast<int>(view_.size());
}

int Table::recNo() const {
    requireActive("ler o número do registro");
    if (state_ == TableState::Insert || cur_ < 0) return 0;
    return cur_ + 1;
}

void Table::moveTo(int index, bool fireScroll) {
    checkBrowseMode();
    const int old = cur_;
    cur_ = view_.empty() ? -1 : std::clamp(index, 0, static_cast<int>(view_.size()) - 1);
    if (old != cur_) {
        syncDetails();
        forObservers([&](TableObserver& o) { o.currentChanged(*this, old, cur_); });
    }
    if (fireScroll && afterScroll) afterScroll(*this);
}

void Table::first() {
    requireActive("ir ao primeiro registro");
    moveTo(0, false);
    bof_ = true;
    eof_ = view_.empty();
    if (afterScroll) afterScroll(*this);
}

void Table::last() {
    requireActive("ir ao último registro");
    moveTo(static_cast<int>(view_.size()) - 1, false);
    eof_ = true;
    bof_ = view_.empty();
    if (afterScroll) afterScroll(*this);
}

void Table::next() {
    requireActive("ir ao próximo registro");
    checkBrowseMode();
    if (cur_ + 1 < static_cast<int>(view_.size())) {
        bof_ = false;
        eof_ = false;
        moveTo(cur_ + 1, true);
    } else {
        eof_ = true;
    }
}

void Table::prior() {
    requireActive("ir ao registro anterior");
    checkBrowseMode();
    if (cur_ > 0) {
        bof_ = false;
        eof_ = false;
        moveTo(cur_ - 1, true);
    } else {
        bof_ = true;
    }
}

void Table::setRecNo(int recNo) {
    requireActive("ir a um registro");
    if (recNo < 1 || recNo > static_cast<int>(view_.size())) return;
    bof_ = eof_ = false;
    moveTo(recNo - 1, true);
}

bool Table::locate(std::string_view fieldName, const Value& value, bool caseInsensitive) {
    requireActive("localizar");
    checkBrowseMode();
    const int f = field(fieldName).index();
    for (size_t i = 0; i < view_.size(); ++i) {
        const Value& v = view_[i]->values[f];
        if (v.isNull() != value.isNull()) continue;
        if (v.isNull() || compareValues(v, value, caseInsensitive) == 0) {
            bof_ = eof_ = false;
            moveTo(static_cast<int>(i), true);
            return true;
        }
    }
    return false;
}

bool Table::locate(std::string_view fieldName, std::string_view utf8Text, bool caseInsensitive) {
    const Field& f = field(fieldName);
    Value v;
    switch (f.type()) {
        case FieldType::String:
        case FieldType::Memo:
            v = Value::text(utf8ToCp1252(utf8Text));
            break;
        case FieldType::WideString:
        case FieldType::WideMemo:
            v = Value::text(utf8Text);
            break;
        case FieldType::Integer:
        case FieldType::Unsigned: {
            int64_t n = 0;
            if (!parseInteger(utf8Text, n)) return false;
            v = Value::integer(n);
            break;
        }
        default: {
            double d = 0;
            if (!parseNumber(utf8Text, d)) return false;
            v = Value::floating(d);
        }
    }
    return locate(fieldName, v, caseInsensitive);
}

// ---- editing

void Table::checkBrowseMode() {
    if (state_ == TableState::Edit || state_ == TableState::Insert) post();
}

void Table::append() {
    requireActive("incluir");
    checkBrowseMode();
    if (!store_) {
        throw DatasetError(name_ +
                           ": não é possível incluir: a tabela principal não tem registro atual");
    }
    if (beforeInsert) beforeInsert(*this);
    buf_ = store_->newValues();
    setState(TableState::Insert);
    syncDetails();
    if (afterInsert) afterInsert(*this);
}

void Table::edit() {
    requireActive("editar");
    if (state_ == TableState::Edit || state_ == TableState::Insert) return;
    if (view_.empty() || cur_ < 0) return append();
    if (view_[cur_]->status == RowStatus::Deleted)
        throw DatasetError(name_ + ": um registro excluído não pode ser alterado");
    if (beforeEdit) beforeEdit(*this);
    buf_ = copyValues(*layout_, view_[cur_]->values.get(), false);
    setState(TableState::Edit);
}

void Table::post() {
    requireActive("gravar");
    if (state_ != TableState::Edit && state_ != TableState::Insert) {
        throw DatasetError((name_.empty() ? std::string() : name_ + ": ") +
                           "a tabela não está em edição nem em inclusão");
    }
    if (disabled_ == 0) {
        // An editor may post or cancel from its notice; the ones after it then have nothing to do.
        notifyObservers([&](TableObserver& o) {
            if (state_ == TableState::Edit || state_ == TableState::Insert) o.aboutToPost(*this);
        });
        if (state_ != TableState::Edit && state_ != TableState::Insert) return;
    }
    if (beforePost) beforePost(*this);
    // beforePost may have posted or cancelled through another path.
    if (state_ != TableState::Edit && state_ != TableState::Insert) return;
    const auto& fields = layout_->fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].required && buf_[i].isNull())
            throw DatasetError("O campo " + fields[i].name + " precisa ter um valor");
    }
    commitEdit();
    if (afterPost) afterPost(*this);
}

void Table::commitEdit() {
    auto values = std::move(buf_);
    modified_ = false;
    if (state_ == TableState::Insert) {
        state_ = TableState::Browse;
        auto row = store_->newRow();
        row->values = std::move(values);
        row->seq = store_->nextSeq_++;
        row->status = store_->logChanges ? RowStatus::Inserted : RowStatus::Unmodified;
        Row* raw = row.get();
        store_->rows_.push_back(std::move(row));
        store_->notifyInserted(raw, this);
        forObservers([&](TableObserver& o) { o.stateChanged(*this); });
        return;
    }
    state_ = TableState::Browse;
    Row* row = view_[cur_];
    auto old = std::move(row->values);
    keepNested(*layout_, old.get(), values.get());
    row->values = std::move(values);
    const Value* before = old.get();
    if (row->status == RowStatus::Unmodified && store_->logChanges) {
        row->original = std::move(old);
        row->status = RowStatus::Modified;
        before = row->original.get();
    }
    // Tell every cursor which columns changed, so that each can re-place the row in its order.
    std::vector<int> changed;
    for (size_t i = 0; i < layout_->fields.size(); ++i) {
        if (!layout_->nested[i] && !(before[i] == row->values[i]))
            changed.push_back(static_cast<int>(i));
    }
    store_->notifyChanged(row, changed);
    forObservers([&](TableObserver& o) { o.stateChanged(*this); });
}

void Table::cancel() {
    requireActive("cancelar");
    if (state_ != TableState::Edit && state_ != TableState::Insert) return;
    const bool inserting = state_ == TableState::Insert;
    state_ = TableState::Browse;
    modified_ = false;
    if (inserting) {
        syncDetails();  // let go of the new row's nested rows before freeing them
        buf_.reset();
    } else {
        buf_.reset();
        if (cur_ >= 0) forObservers([&](TableObserver& o) { o.rowChanged(*this, cur_, -1); });
    }
    forObservers([&](TableObserver& o) { o.stateChanged(*this); });
    if (afterCancel) afterCancel(*this);
}

void Table::remove() {
    requireActive("excluir");
    if (state_ == TableState::Insert) return cancel();
    if (view_.empty() || cur_ < 0) throw DatasetError(name_ + ": a tabela está vazia");
    checkBrowseMode();
    if (view_[cur_]->status == RowStatus::Deleted)
        throw DatasetError(name_ + ": o registro já foi excluído");
    if (beforeDelete) beforeDelete(*this);
    Row* row = view_[cur_];
    auto& rows = store_->rows_;
    auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.get() == row; });
    if (it == rows.end()) return;
    RowStore::RowPtr owned = std::move(*it);
    rows.erase(it);
    // The row takes its place in the change log first, so that cursors showing deleted rows see
    // it as deleted; a row inserted since the last merge is freed at the end of this function.
    if (owned->status != RowStatus::Inserted && store_->logChanges) {
        owned->status = RowStatus::Deleted;
        store_->deleted_.push_back(std::move(owned));
    }
    store_->notifyRemoved(row, this);
    if (afterDelete) afterDelete(*this);
    if (afterScroll) afterScroll(*this);
}

RowStatus Table::updateStatus() const {
    requireActive("ler a situação do registro");
    if (state_ == TableState::Insert) return RowStatus::Inserted;
    if (cur_ < 0) return RowStatus::Unmodified;
    return view_[cur_]->status;
}

// ---- change log

int Table::changeCount() const {
    requireActive("contar as alterações");
    return store_ ? store_->pendingChanges() : 0;
}

void Table::mergeChangeLog() {
    requireActive("incorporar as alterações");
    checkBrowseMode();
    if (store_) store_->mergeChangeLog();
}

void Table::setLogChanges(bool on) {
    requireActive("mudar o registro de alterações");
    if (store_) store_->logChanges = on;
}

void Table::cancelUpdates() {
    requireActive("desfazer as alterações");
    if (state_ == TableState::Edit || state_ == TableState::Insert) cancel();
    if (store_) store_->cancelUpdates();
}

// ---- filter and order

void Table::setFilter(std::string_view expression) {
    std::string previous = std::move(filterText_);
    filterText_ = std::string(trim(expression));
    if (!active()) return;
    try {
        parseFilter();
    } catch (...) {
        filterText_ = std::move(previous);
        parseFilter();
        throw;
    }
    if (filtered_) refreshView();
}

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
        cur_ = view_.empty() ? -1 : 0;
        bof_ = true;
        eof_ = view_.empty();
        syncDetails();
        forObservers([&](TableObserver& o) { o.tableReset(*this); });
        if (old != cur_)
            forObservers([&](TableObserver& o) { o.currentChanged(*this, old, cur_); });
    }
}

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
    if (layout_) keys = parseOrder(names, false, false);
    if (active()) checkBrowseMode();
    indexFieldNames_ = std::string(trim(names));
    indexName_.clear();
    order_ = std::move(keys);
    if (active()) refreshView();
}

void Table::addIndexDef(IndexDef def) {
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
        if (!active() || view_.empty()) return Value();
        const int f = layout().indexOf(a.fieldName);
        if (f < 0) throw DatasetError(name_ + ": campo " + a.fieldName + " não encontrado");
        double sum = 0;
        bool any = false;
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
    if (state_ == TableState::Edit && viewIndex == cur_ && buf_) return buf_[fieldIndex];
    return row->values[fieldIndex];
}

RowStatus Table::statusAt(int viewIndex) const {
    return rowAt(viewIndex)->status;
}

// ---- observers

void Table::disableControls() {
    ++disabled_;
}

void Table::enableControls() {
    if (disabled_ == 0) return;
    if (--disabled_ == 0) {
        forObservers([&](TableObserver& o) { o.tableReset(*this); });
        forObservers([&](TableObserver& o) { o.currentChanged(*this, -1, cur_); });
    }
}

void Table::addObserver(TableObserver* o) {
    if (!o) return;
    if (std::find(observers_.begin(), observers_.end(), o) == observers_.end())
        observers_.push_back(o);
}

void Table::removeObserver(TableObserver* o) {
    auto it = std::find(observers_.begin(), observers_.end(), o);
    if (it == observers_.end() || !o) return;
    if (notifying_ > 0) {
        // A notification is walking the list: leave a hole, closed when it ends.
        *it = nullptr;
        observerHoles_ = true;
    } else {
        observers_.erase(it);
    }
}

void Table::endNotification() noexcept {
    if (--notifying_ > 0 || !observerHoles_) return;
    observers_.erase(std::remove(observers_.begin(), observers_.end(), nullptr), observers_.end());
    observerHoles_ = false;
}

}  // namespace dataset
