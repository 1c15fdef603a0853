/*
 * Rebuilds the current view of one table level from the stored versions of its rows. The
 * constructor turns the change-log triples into a map from a modified version's record number to
 * the version it replaced. add() collects every stored version in order. finish() resolves each
 * visible version into a full row, orders the rows and appends them to their target stores, then
 * appends the pending deletions. A field is resolved by walking back through earlier versions
 * while it is marked unchanged. Every version must be added before finish(), which empties the
 * stored versions.
 */
#include "datapacket/changelog.h"

#include <algorithm>
#include <cctype>

#include "datapacket/packet_internal.h"

namespace datapacket::detail {

using dataset::RowStatus;
using dataset::Value;
using dataset::ValueKind;

ChangeLogLevel::ChangeLogLevel(std::vector<int64_t> log, std::vector<int64_t> order,
                               std::string where)
    : log_(std::move(log)), order_(std::move(order)), where_(std::move(where)) {
    // The log is read as triples: record number, previous record number and status. A trailing
    // partial triple makes the whole log unreadable.
    if (log_.size() % 3 != 0)
        fail("registro de alterações com tamanho " + std::to_string(log_.size()) +
             ", que não é múltiplo de 3, em " + where_);
    for (size_t i = 0; i + 2 < log_.size(); i += 3) {
        // Only modified entries with a nonzero predecessor link versions. For example, the triple
        // (5, 2, modified) makes record 5 point back to record 2. A later triple for the same
        // record number overwrites the earlier link.
        if (log_[i + 2] == kStatusModified && log_[i + 1] > 0)
            previous_[static_cast<uint32_t>(log_[i])] = static_cast<uint32_t>(log_[i + 1]);
    }
}

void ChangeLogLevel::add(dataset::RowStore* target, uint8_t status, std::unique_ptr<Value[]> values,
                         std::vector<bool> unchanged, uint32_t recNo) {
    // A zero record number falls back to the 1-based stored position, so the third version added
    // without a number gets record 3.
    if (recNo == 0) recNo = static_cast<uint32_t>(stored_.size() + 1);
    // A repeated record number maps to the latest version added with it.
    byRecNo_[recNo] = static_cast<int>(stored_.size());
    stored_.push_back(Stored{target, status, std::move(values), std::move(unchanged), recNo});
}

int ChangeLogLevel::indexOf(uint32_t recNo) const {
    auto it = byRecNo_.find(recNo);
    return it == byRecNo_.end() ? -1 : it->second;
}

int ChangeLogLevel::previousOf(int index) const {
    auto it = previous_.find(stored_[index].recNo);
    if (it == previous_.end()) return -1;
    int prev = indexOf(it->second);
    // A version linked to itself counts as having no predecessor, so that one-step loop ends the
    // walk instead of failing.
    return prev == index ? -1 : prev;
}

// Returns the stored index of a row's oldest version. finish() uses it both to place a visible row
// and to find the row a deletion removes.
int ChangeLogLevel::rootOf(int index) const {
    // Bounded walk: a log that loops must not hang the reader.
    for (size_t steps = 0; steps <= stored_.size(); ++steps) {
        int prev = previousOf(index);
        if (prev < 0) return index;
        index = prev;
    }
    fail("registro de alterações com um ciclo em " + where_);
}

// Walks back from a version until one holds the field itself rather than in the unchanged state.
// Scalar values are copied. A nested table has a single owner, so it is moved out of the version
// that holds it; when that earlier version is itself visible, it keeps its table and the caller
// gets null.
Value ChangeLogLevel::resolved(int index, int field, const dataset::Layout& layout) {
    bool nested = layout.fields[field].type == dataset::FieldType::Nested;
    int start = index;
    for (size_t steps = 0; steps <= stored_.size(); ++steps) {
        Stored& s = stored_[index];
        if (!s.unchanged[field]) {
            // A nested table is moved out of a superseded version, never shared: the versions
            // that are not visible are dropped afterwards.
            if (!nested) return s.values[field];
            // The version being resolved owns its own nested value outright.
            if (index == start) return std::move(s.values[field]);
            bool hidden = s.status & (kStatusOriginal | kStatusDeleted | kStatusUnused);
            return hidden ? std::move(s.values[field]) : Value();
        }
        int prev = previousOf(index);
        // Never-assigned fields of an inserted row behave as null.
        if (prev < 0) return nested ? std::move(s.values[field]) : Value();
        index = prev;
    }
    fail("registro de alterações com um ciclo em " + where_);
}

// Builds a full row for one version. With withNested false, nested fields stay null, which is how
// originals and deletions are built, so no nested table is moved out of another version.
std::unique_ptr<Value[]> ChangeLogLevel::resolvedRow(int index, const dataset::RowStore& target,
                                                     bool withNested) {
    const auto& layout = target.layout();
    auto row = target.newValues();
    for (int f = 0; f < target.fieldCount(); ++f) {
        if (layout.fields[f].type == dataset::FieldType::Nested && !withNested) {
            row[f] = Value();
            continue;
        }
        Value v = resolved(index, f, layout);
        // A null nested result leaves the slot as newValues() made it instead of overwriting it.
        if (layout.fields[f].type != dataset::FieldType::Nested || !v.isNull())
            row[f] = std::move(v);
    }
    return row;
}

namespace {
// Orders two values for DEFAULT_ORDER. Nulls sort first. Text and bytes compare bytewise, folding
// case through std::tolower when asked. Everything else compares as doubles, with unlisted kinds
// counting as 0. Only the first value's kind picks the branch.
int compareValues(const Value& a, const Value& b, bool caseInsensitive) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    auto number = [](const Value& v) -> double {
        switch (v.kind()) {
            case ValueKind::Int:
            case ValueKind::Bool:
            case ValueKind::Date:
            case ValueKind::Time:
                return static_cast<double>(v.asInt());
            case ValueKind::Float:
            case ValueKind::DateTime:
                return v.asFloat();
            default:
                return 0;
        }
    };
    if (a.kind() == ValueKind::Text || a.kind() == ValueKind::Bytes) {
        std::string_view x = a.asBytes(), y = b.asBytes();
        size_t n = std::min(x.size(), y.size());
        for (size_t i = 0; i < n; ++i) {
            int cx = static_cast<unsigned char>(x[i]), cy = static_cast<unsigned char>(y[i]);
            if (caseInsensitive) {
                cx = std::tolower(cx);
                cy = std::tolower(cy);
            }
            if (cx != cy) return cx < cy ? -1 : 1;
        }
        // A prefix sorts before the longer string, e.g. "AB" before "ABC".
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    double x = number(a), y = number(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}
}  // namespace

void ChangeLogLevel::finish(int fieldCount) {
    // Versions stored with fewer unchanged flags than fields are padded with false, so resolved()
    // can index any field.
    for (auto& s : stored_)
        if (static_cast<int>(s.unchanged.size()) < fieldCount) s.unchanged.resize(fieldCount);

    struct Visible {
        int index;
        int position;  // stored position of the row's oldest version
    };
    std::vector<Visible> visible;
    for (int i = 0; i < static_cast<int>(stored_.size()); ++i) {
        uint8_t st = stored_[i].status;
        // Only versions flagged neither original, deleted nor unused are visible. Each is keyed by
        // the index of its oldest version.
        if (!(st & (kStatusOriginal | kStatusDeleted | kStatusUnused)))
            visible.push_back({i, rootOf(i)});
    }
    // Without an index a modified row takes the place of its oldest version; with one
    // (DEFAULT_ORDER) the rows follow it, as the library shows them.
    std::stable_sort(visible.begin(), visible.end(),
                     [](const Visible& a, const Visible& b) { return a.position < b.position; });

    struct Ready {
        dataset::RowStore* target;
        std::unique_ptr<Value[]> values;
        std::unique_ptr<Value[]> original;
        RowStatus status;
    };
    std::vector<Ready> ready;
    ready.reserve(visible.size());
    for (const auto& v : visible) {
        Stored& s = stored_[v.index];
        Ready r{s.target, resolvedRow(v.index, *s.target, true), nullptr, RowStatus::Unmodified};
        if (s.status & kStatusInserted) {
            r.status = RowStatus::Inserted;
        } else if (s.status & kStatusModified) {
            r.status = RowStatus::Modified;
            // An original is kept only when the row has an older version. For example, visible
            // version 7 with root 3 gets version 3's values, without nested tables, as its
            // original.
            if (v.position != v.index) r.original = resolvedRow(v.position, *s.target, false);
        }
        ready.push_back(std::move(r));
    }
    if (!order_.empty()) {
        std::stable_sort(ready.begin(), ready.end(), [&](const Ready& a, const Ready& b) {
            for (int64_t key : order_) {
                // Each key holds a 1-based field number in its low 14 bits, plus 0x4000 for
                // case-insensitive and 0x8000 for descending. A number outside the layout is
                // skipped. For example, 0x8002 sorts field index 1 descending.
                int field = static_cast<int>(key & 0x3FFF) - 1;
                if (field < 0 || field >= fieldCount) continue;
                int c = compareValues(a.values[field], b.values[field], key & 0x4000);
                if (c != 0) return (key & 0x8000) ? c > 0 : c < 0;
            }
            // Rows equal on every key keep their earlier order, since the sort is stable.
            return false;
        });
    }
    for (auto& r : ready) {
        auto& row = r.target->appendRaw(std::move(r.values), r.status);
        if (r.original) row.original = std::move(r.original);
    }

    // Deleted rows stay pending as deletions of their oldest version; a row inserted and then
    // deleted leaves nothing behind.
    for (int i = 0; i < static_cast<int>(stored_.size()); ++i) {
        uint8_t st = stored_[i].status;
        // Deleted versions that are also flagged original or unused produce nothing here.
        if (!(st & kStatusDeleted) || (st & (kStatusOriginal | kStatusUnused))) continue;
        int root = rootOf(i);
        if (stored_[root].status & kStatusInserted) continue;
        stored_[i].target->appendDeletedRaw(resolvedRow(root, *stored_[i].target, false));
    }
    // Drops all stored versions, including any nested values that no row took.
    stored_.clear();
}

}  // namespace datapacket::detail
