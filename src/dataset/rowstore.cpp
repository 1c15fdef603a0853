// Row storage: the rows of one table level, carved out of blocks, with their change log, shared
// by every cursor open on them; and the helpers on row values the engine shares.
#include <algorithm>
#include <cctype>

#include "dataset/table.h"
#include "dataset/table_p.h"

namespace dataset {

namespace {

// Bool, Date, Time and DateTime count as numbers too, so compareValues orders them by value rather
// than by bytes.
bool isNumericKind(ValueKind k) {
    return k == ValueKind::Int || k == ValueKind::Float || k == ValueKind::Bool ||
           k == ValueKind::Date || k == ValueKind::Time || k == ValueKind::DateTime;
}

}  // namespace

// Float and DateTime are read as floating point, the other numeric kinds as integers. Every other
// kind reads 0.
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

// A null sorts before any value, and two nulls are equal. The result is always -1, 0 or 1.
int compareValues(const Value& a, const Value& b, bool caseInsensitive) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (isNumericKind(a.kind()) && isNumericKind(b.kind())) {
        // Two Ints are compared as integers, so values above 2^53 are not rounded through double.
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
    // Without case, each byte goes through toupper. When one string is a prefix of the other, the
    // shorter sorts first: "ab" comes before "ABC".
    const size_t n = std::min(sa.size(), sb.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::toupper(static_cast<unsigned char>(sa[i]));
        const int y = std::toupper(static_cast<unsigned char>(sb[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return sa.size() < sb.size() ? -1 : (sa.size() > sb.size() ? 1 : 0);
}

// Only the count of fields and each field's name and type, in order, are compared.
bool sameShape(const Layout& a, const Layout& b) {
    if (a.fields.size() != b.fields.size()) return false;
    for (size_t i = 0; i < a.fields.size(); ++i) {
        if (a.fields[i].name != b.fields[i].name || a.fields[i].type != b.fields[i].type)
            return false;
    }
    return true;
}

// Moves the nested child stores from one row to the other. cancelUpdates uses this to keep the
// current children, which then undo their own changes.
void keepNested(const Layout& layout, Value* from, Value* to) {
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        if (layout.nested[i]) to[i] = std::move(from[i]);
    }
}

// The values are copied first. With deepNested, each nested field is then replaced by a deep copy
// of its child store, and a missing child stays null.
std::unique_ptr<Value[]> copyValues(const Layout& layout, const Value* src, bool deepNested) {
    const size_t n = layout.fields.size();
    auto out = std::make_unique<Value[]>(n);
    Value::copyInto(out.get(), src, n);
    if (!deepNested) return out;
    for (size_t i = 0; i < n; ++i) {
        if (!layout.nested[i]) continue;
        out[i].setNull();
        if (const RowStore* child = src[i].asNested()) out[i].setNested(child->deepCopy().release());
    }
    return out;
}

// Records the indexes of the nested fields once, so newValues and pendingChanges visit only those.
// A null layout leaves the list empty.
RowStore::RowStore(std::shared_ptr<const Layout> layout) : layout_(std::move(layout)) {
    if (!layout_) return;
    for (size_t i = 0; i < layout_->nested.size(); ++i) {
        if (layout_->nested[i]) nestedFields_.push_back(static_cast<int>(i));
    }
}

// Savepoints are dropped and cursors told first. dying_ is set last, so the rows released when the
// members are destroyed afterwards are not pushed onto free_.
RowStore::~RowStore() {
    forgetSavepoints();
    forCursorsAsTheyWere([](Table& c) { c.onStoreDestroyed(); });
    dying_ = true;
}

namespace {
// Rows are carved 256 at a time. newRow only ever adds blocks, so a Row's address does not move.
constexpr size_t kRowsPerBlock = 256;
}

// RowPtr's deleter does not free the memory, which belongs to a block. It clears the row and
// returns its slot to free_ for reuse.
void RowStore::RowRelease::operator()(Row* row) const noexcept {
    row->values.reset();
    row->original.reset();
    row->seq = 0;
    row->status = RowStatus::Unmodified;
    row->savepointDepth = 0;
    RowStore* store = row->owner;
    if (store->dying_) return;
    try {
        store->free_.push_back(row);
    } catch (...) {
        // Without room to remember it, the row stays unused until the store goes.
    }
}

// A freed slot is reused first, then the next slot of the last block, then a new block. owner is
// set only when a slot is first carved, because reused slots keep it.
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

// seq grows with each append, which is what lets cancelUpdates restore the order. Cursors are told
// only when any are attached, with no origin.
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

// Deleted rows go only to deleted_, and no cursor is told.
void RowStore::appendDeletedRaw(std::unique_ptr<Value[]> values) {
    auto row = newRow();
    row->values = std::move(values);
    row->seq = nextSeq_++;
    row->status = RowStatus::Deleted;
    deleted_.push_back(std::move(row));
}

// Every nested field gets its own empty child store with that field's layout, held by the Value.
std::unique_ptr<Value[]> RowStore::newValues() const {
    const size_t n = layout_->fields.size();
    auto values = std::make_unique<Value[]>(n);
    for (const int i : nestedFields_)
        values[i].setNested(new RowStore(layout_->nested[i]));
    return values;
}

// The copy keeps each row's status and its original values, and its deleted rows too. Its seq
// numbers are given anew in order of appending.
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

// Counts each deleted row, each live row that is not Unmodified, and the pending changes of the
// children of live rows.
int RowStore::pendingChanges() const {
    int n = static_cast<int>(deleted_.size());
    for (const auto& r : rows_) {
        if (r->status != RowStatus::Unmodified) ++n;
        for (const int i : nestedFields_) {
            if (const RowStore* child = r->values[i].asNested()) n += child->pendingChanges();
        }
    }
    return n;
}

void RowStore::mergeChangeLog() {
    requireNoSavepoint("incorporar as alterações", true);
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
    requireNoSavepoint("desfazer as alterações", true);
    std::vector<RowPtr> kept;
    kept.reserve(rows_.size() + deleted_.size());
    // Inserted rows are left out, and live and deleted rows are gathered together. The sort by seq
    // restores their first order: live 1 and 3 with deleted 2 become 1, 2, 3.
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
        // Before the values go back to the original, the current nested children are moved into
        // it, and the loop below cancels their changes.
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

// Stamps the cursor with a counter that every attach and detach raises.
void RowStore::attach(Table* cursor) {
    cursors_.push_back(cursor);
    cursor->attachedAt_ = ++cursorChanges_;
}

void RowStore::detach(Table* cursor) {
    cursors_.erase(std::remove(cursors_.begin(), cursors_.end(), cursor), cursors_.end());
    ++cursorChanges_;
}

// True only while the cursor is attached and was attached no later than asOf. A cursor attached
// after a caller took its counter gives false.
bool RowStore::openSince(const Table* cursor, uint64_t asOf) const {
    return std::find(cursors_.begin(), cursors_.end(), cursor) != cursors_.end() &&
           cursor->attachedAt_ <= asOf;
}

void RowStore::notifyInserted(Row* row, Table* origin) {
    forCursorsAsTheyWere([&](Table& c) { c.onStoreInserted(row, origin); });
}

// The origin is not used. Every cursor hears of the removal, including the one that made it.
void RowStore::notifyRemoved(Row* row, Table*) {
    forCursorsAsTheyWere([&](Table& c) { c.onStoreRemoved(row); });
}

void RowStore::notifyChanged(Row* row, const std::vector<int>& changedFields) {
    forCursorsAsTheyWere([&](Table& c) { c.onStoreChanged(row, changedFields); });
}

void RowStore::notifyReset() {
    forCursorsAsTheyWere([&](Table& c) { c.onStoreReset(); });
}

}  // namespace dataset
