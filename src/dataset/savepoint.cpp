// Savepoints: the old images of the rows stored under one, kept per store, and how they are put
// back or handed to the savepoint outside it.
#include <algorithm>

#include "dataset/table.h"
#include "dataset/table_p.h"

namespace dataset {

namespace {

// A row's depth is a byte; nesting deeper than this is a runaway loop, not a trial.
constexpr size_t kMaxDepth = 250;

}  // namespace

bool RowStore::underSavepoint(bool nestedToo) const {
    if (!savepoints_.empty()) return true;
    if (!nestedToo || nestedFields_.empty()) return false;
    for (const auto& r : rows_) {
        for (const int i : nestedFields_) {
            const RowStore* child = r->values[i].asNested();
            if (child && child->underSavepoint(true)) return true;
        }
    }
    return false;
}

void RowStore::requireNoSavepoint(const char* what, bool nestedToo) const {
    if (underSavepoint(nestedToo))
        throw DatasetError(std::string("não é possível ") + what +
                           " enquanto as alterações podem ser desfeitas");
}

void RowStore::forgetSavepoints() noexcept {
    for (SavepointLog* log : savepoints_) {
        log->store = nullptr;
        log->entries.clear();
    }
    savepoints_.clear();
}

void RowStore::keepForSavepoint(Row* row, RowStatus before, std::unique_ptr<Value[]>& old) {
    const auto depth = static_cast<uint8_t>(savepoints_.size());
    if (depth == 0 || row->savepointDepth >= depth) return;
    SavepointLog& log = *savepoints_.back();
    // With the change log on, a row unmodified until now has its old values as its original.
    const bool inOriginal = before == RowStatus::Unmodified && row->original && !old;
    log.entries.push_back(
        {row, inOriginal ? nullptr : std::move(old), before, row->savepointDepth});
    row->savepointDepth = depth;
}

Savepoint::Savepoint(std::initializer_list<Table*> tables) {
    RowStore::SavepointLog* room = few_.data();
    if (tables.size() > few_.size()) {
        more_.resize(tables.size());
        room = more_.data();
    }
    size_t n = 0;
    for (Table* t : tables) {
        if (!t || !t->active() || !t->store_) continue;
        RowStore* s = t->store_;
        if (std::any_of(room, room + n, [&](const auto& l) { return l.store == s; })) continue;
        if (s->savepoints_.size() >= kMaxDepth)
            throw DatasetError("alterações que podem ser desfeitas aninhadas demais");
        RowStore::SavepointLog& log = room[n++];
        log.store = s;
        log.owner = this;
    }
    logs_ = {room, n};
    begin();
}

void Savepoint::begin() {
    // A store that went while an earlier run of this one was open is left out.
    for (auto& log : logs_) {
        if (log.store) log.store->savepoints_.push_back(&log);
    }
    for (auto& log : logs_) {
        if (!log.store || log.store->observedCursors_ == 0) continue;
        log.store->forCursorsAsTheyWere([](Table& c) {
            c.notifyObservers([&](TableObserver& o) { o.savepointBegun(c); });
        });
    }
}

Savepoint::~Savepoint() {
    if (open_) end(false);
}

void Savepoint::release() {
    if (open_) end(true);
}

bool Savepoint::rollback() {
    return open_ && end(false);
}

bool Savepoint::end(bool kept) {
    if (!open_) return false;
    open_ = false;
    const bool putBack = endLogs(kept);
    notifyEnded(kept);
    return putBack;
}

bool Savepoint::restart(bool kept) {
    if (!open_) return false;
    if (kept && quietOnTop()) {
        // Nobody can act between the end and the new begin (no observer hears them, keeping
        // tells nothing to anyone), and this one is innermost on each of its stores: ending it
        // and beginning it again there leaves it where it is, only its rows handed outwards.
        for (auto& log : logs_) {
            if (log.store && !log.entries.empty())
                keepEntries(log, static_cast<uint8_t>(log.store->savepoints_.size() - 1));
        }
        return false;
    }
    const bool putBack = endLogs(kept);
    notifyEnded(kept);
    // Begun again, at the depth it had, on the stores still there.
    begin();
    return putBack;
}

bool Savepoint::quietOnTop() const {
    for (const auto& log : logs_) {
        const RowStore* s = log.store;
        if (!s) continue;
        if (s->observedCursors_ != 0 || s->savepoints_.empty() || s->savepoints_.back() != &log)
            return false;
    }
    return true;
}

bool Savepoint::endLogs(bool kept) {
    bool putBack = false;
    for (auto& log : logs_) {
        RowStore* s = log.store;
        if (!s) continue;
        // Those begun after this one on the same store end first, the same way.
        while (log.store && !s->savepoints_.empty() && s->savepoints_.back() != &log)
            putBack = s->savepoints_.back()->owner->end(kept) || putBack;
        if (!log.store || s->savepoints_.empty()) continue;
        putBack = putBack || (!kept && !log.entries.empty());
        endLog(log, kept);
    }
    return putBack;
}

void Savepoint::notifyEnded(bool kept) {
    for (auto& log : logs_) {
        if (!log.store || log.store->observedCursors_ == 0) continue;
        log.store->forCursorsAsTheyWere([&](Table& c) {
            c.notifyObservers([&](TableObserver& o) { o.savepointEnded(c, kept); });
        });
    }
}

void Savepoint::keepEntries(RowStore::SavepointLog& log, uint8_t depth) {
    // The savepoint outside this one takes the old images of the rows it has none of. Nothing is
    // told to anyone here, so the log is walked in place and keeps its room for the next.
    RowStore& s = *log.store;
    RowStore::SavepointLog* outer = depth > 0 ? s.savepoints_[depth - 1] : nullptr;
    for (auto& e : log.entries) {
        e.row->savepointDepth = depth;
        if (outer && e.depth < depth) outer->entries.push_back(std::move(e));
    }
    log.entries.clear();
}

void Savepoint::endLog(RowStore::SavepointLog& log, bool kept) {
    RowStore& s = *log.store;
    s.savepoints_.pop_back();
    const auto depth = static_cast<uint8_t>(s.savepoints_.size());
    const Layout& layout = *s.layout_;
    if (kept) return keepEntries(log, depth);
    // Each row put back is told to the cursors as a store is, so that orders, filters and
    // status filters place it again.
    std::vector<RowStore::SavepointLog::Entry> entries = std::move(log.entries);
    log.entries.clear();
    std::vector<int> changed;
    for (auto& e : entries) {
        Row& row = *e.row;
        std::unique_ptr<Value[]> from = std::move(e.image ? e.image : row.original);
        changed.clear();
        for (size_t i = 0; i < layout.fields.size(); ++i) {
            if (!layout.nested[i] && !(from[i] == row.values[i]))
                changed.push_back(static_cast<int>(i));
        }
        keepNested(layout, row.values.get(), from.get());
        row.values = std::move(from);
        const bool statusChanged = row.status != e.status;
        row.status = e.status;
        row.savepointDepth = e.depth;
        if (!changed.empty() || statusChanged) s.notifyChanged(&row, changed);
    }
}

}  // namespace dataset
