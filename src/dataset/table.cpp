// The table's life cycle: opening, closing and cloning, the nested detail cursors, navigation,
// editing (append, edit, post, cancel, delete), the change log and the observers.
#include "dataset/table.h"

#include <algorithm>
#include <atomic>

#include "dataset/codepage.h"
#include "dataset/conversions.h"
#include "dataset/format.h"
#include "dataset/strings.h"
#include "dataset/table_p.h"

namespace dataset {

// Ends the current operation by throwing Abort; it never returns.
void silentAbort() {
    throw Abort();
}

namespace {
// One null value for the program's life, so the reference nullValue returns never dangles.
const Value kNull;
}  // namespace

Table::Table(std::string name) : name_(std::move(name)) {}

// Observers are told first, while the table can still be read; owned_ is dropped last, after
// detach, so a store freed by it no longer lists this table.
Table::~Table() {
    // Widgets bound to this table let go of it now, while it can still be read.
    notifyObservers([&](TableObserver& o) { o.tableDestroyed(*this); });
    // The store counts tables that have at least one observer; this table took one from that count
    // only if liveObservers_ is above zero.
    if (liveObservers_ > 0 && store_) --store_->observedCursors_;
    liveObservers_ = 0;
    observers_.clear();
    details_.clear();
    detailFields_.clear();
    if (store_) store_->detach(this);
    store_ = nullptr;
    buf_.reset();
    owned_.reset();
}

// The table name and a colon prefix the message only when the table has a name.
void Table::refuseInactive(const char* what) const {
    throw DatasetError((name_.empty() ? std::string() : name_ + ": ") + "não é possível " + what +
                       " com a tabela fechada");
}

// requireActive runs first, so a closed table reports that instead of the editing error.
void Table::refuseNotEditing() const {
    requireActive("atribuir um campo");
    throw DatasetError((name_.empty() ? std::string() : name_ + ": ") +
                       "a tabela não está em edição nem em inclusão");
}

void Table::refuseNoLayout() const {
    throw DatasetError(name_ + ": a tabela não tem campos (nunca foi aberta)");
}

RowStore& Table::store() {
    if (!store_) throw DatasetError(name_ + ": a tabela está fechada");
    return *store_;
}

const RowStore& Table::store() const {
    if (!store_) throw DatasetError(name_ + ": a tabela está fechada");
    return *store_;
}

// With the same shape, Field objects, details, order and filter stay and only the layout pointers
// are swapped, down through the details; otherwise everything built from the old fields is thrown
// away and rebuilt.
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
    detailFields_.clear();
    // Numbers are never reused, by this table or any other, so that a number remembered for the
    // old fields can never match the new ones.
    static std::atomic<uint64_t> generations{0};
    // The counter is shared by every table, so the first generation handed out is 1 and each
    // rebuild gets a new one.
    fieldsGeneration_ = ++generations;
    if (!layout_) return;
    const auto& fields = layout_->fields;
    fieldObjs_.reserve(fields.size());
    details_.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        fieldObjs_.push_back(std::unique_ptr<Field>(new Field(this, static_cast<int>(i))));
        fieldIndex_.emplace(fields[i].name, static_cast<int>(i));
        // Each nested field gets a detail table named after it and linked back to this one;
        // details_ keeps one slot per field, null for the rest, and detailFields_ lists only the
        // nested indices.
        if (layout_->nested[i]) {
            auto detail = std::make_unique<Table>(fields[i].name);
            detail->master_ = this;
            detail->masterField_ = static_cast<int>(i);
            detail->useLayout(layout_->nested[i]);
            details_[i] = std::move(detail);
            detailFields_.push_back(static_cast<int>(i));
        }
    }
    order_.clear();
    filterParsed_ = Filter{};
}

// Returning early when the store is unchanged keeps observedCursors_ from being counted twice; the
// count moves off the old store before detach and onto the new one after attach.
void Table::attachStore(RowStore* store) {
    if (store_ == store) return;
    if (store_) {
        if (liveObservers_ > 0) --store_->observedCursors_;
        store_->detach(this);
    }
    store_ = store;
    if (store_) {
        store_->attach(this);
        if (liveObservers_ > 0) ++store_->observedCursors_;
    }
}

// The new store is kept alive by `owned` through close(), which may free the old one; the cursor
// then starts on the first row with bof set and eof set only when the view is empty.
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
    // Details are bound by syncDetails before their afterOpen runs, and run theirs before this
    // table's own.
    for (auto& d : details_) {
        if (d && d->afterOpen) d->afterOpen(*d);
    }
    forObservers([&](TableObserver& o) { o.tableReset(*this); });
    if (afterOpen) afterOpen(*this);
}

// The new store is owned by this table alone, so it is freed when this table closes or opens
// something else.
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

// Already inactive and unattached: nothing to do. owned_ is reset after closeDetail detached, so a
// store freed here no longer lists this table.
void Table::close() {
    if (state_ == TableState::Inactive && !store_) return;
    closeDetail();
    owned_.reset();
}

// Lets go of the rows (a nested table's rows belong to its master's row) and of every detail.
void Table::closeDetail() {
    // A pending edit or insert buffer is dropped without posting; details close first, depth
    // first, before this table detaches.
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
    // The ownership is copied before openOn closes this table, so cloning a table onto itself
    // still keeps its store alive.
    auto owned = source.owned_;
    // Copied settings take effect through resolveSettings in openOn; without keepSettings the
    // clone starts unfiltered and unordered.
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
    // The copy has no link to the source, so later changes on either side stay apart; a closed
    // source throws from store().
    auto copy = std::shared_ptr<RowStore>(source.store().deepCopy());
    open(std::move(copy));
}

Field& Table::field(int index) {
    if (index < 0 || index >= fieldCount())
        throw DatasetError(name_ + ": número de campo fora dos limites");
    return *fieldObjs_[index];
}

// Names that equalsIgnoreCase treats as equal must hash alike for fieldIndex_ to find them, so
// "Nome" and "NOME" give the same value.
size_t Table::NameHash::operator()(std::string_view s) const noexcept {
    uint64_t h = 14695981039346656037ull;  // FNV-1a over the upper-case bytes
    for (const char c : s)
        h = (h ^ static_cast<unsigned char>(upperAsciiChar(c))) * 1099511628211ull;
    return static_cast<size_t>(h);
}

bool Table::NameEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    return equalsIgnoreCase(a, b);
}

// Null when absent; field(name) is the throwing form.
Field* Table::findField(std::string_view name) {
    auto it = fieldIndex_.find(name);
    return it == fieldIndex_.end() ? nullptr : fieldObjs_[it->second].get();
}

Field& Table::field(std::string_view name) {
    if (Field* f = findField(name)) return *f;
    throw DatasetError((name_.empty() ? std::string() : name_ + ": ") + "campo " +
                       std::string(name) + " não encontrado");
}

// The store is already gone, so there is nothing to detach from; an active table stays in Browse
// with an empty view and its details are unbound too.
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

// Rebinding drops a pending edit buffer without posting. The state follows the master, so with no
// store and an active master the detail is in Browse over an empty view.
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

// While editing or inserting, details are bound to the nested stores inside the buffer; while
// browsing, to the current row's; with no current row, to none.
void Table::syncDetails() {
    for (const int i : detailFields_) {
        RowStore* s = nullptr;
        if (state_ == TableState::Insert || state_ == TableState::Edit) {
            if (buf_) s = buf_[i].asNested();
        } else if (cur_ >= 0 && cur_ < static_cast<int>(view_.size())) {
            Value& v = view_[cur_]->values[i];
            // A row whose nested value is still null gets an empty store here, so moving onto a
            // row can allocate, and the detail always has a store to append into.
            if (v.isNull()) v.setNested(new RowStore(layout_->nested[i]));
            s = v.asNested();
        }
        details_[i]->bindDetail(s);
    }
}

const Value& Table::nullValue() noexcept {
    return kNull;
}

Value* Table::buffer() {
    return buf_.get();
}

// Only edits record written fields, for commitEdit's diff; observers hear row -1 for the insert
// buffer, and nothing while controls are disabled.
void Table::fieldAssigned(int field) {
    modified_ = true;
    if (state_ == TableState::Edit) noteWritten(field);
    if (disabled_ > 0 || observers_.empty()) return;
    const int row = state_ == TableState::Insert ? -1 : cur_;
    forObservers([&](TableObserver& o) { o.rowChanged(*this, row, field); });
}

// Marks are sized lazily and reset when the field count changes; each field enters written_ once,
// so assigning field 2 twice leaves {2}.
void Table::noteWritten(int field) {
    if (writtenMark_.size() != layout_->fields.size()) {
        writtenMark_.assign(layout_->fields.size(), 0);
        written_.clear();
    }
    if (!writtenMark_[field]) {
        writtenMark_[field] = 1;
        written_.push_back(field);
    }
}

// Only the marks actually set are cleared, and the bound check skips any left from a layout with
// more fields.
void Table::forgetWritten() noexcept {
    for (const int f : written_)
        if (static_cast<size_t>(f) < writtenMark_.size()) writtenMark_[f] = 0;
    written_.clear();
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

// One-based; 0 while inserting or when there is no current row.
int Table::recNo() const {
    requireActive("ler o número do registro");
    if (state_ == TableState::Insert || cur_ < 0) return 0;
    return cur_ + 1;
}

// A pending edit is posted first; the index is clamped, so with 3 rows 7 becomes 2 and -1 becomes
// 0. Details and observers hear only a real move, but afterScroll runs whenever asked.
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
    // afterScroll is held back and fired after bof and eof are set, so the handler sees the new
    // flags.
    moveTo(0, false);
    bof_ = true;
    eof_ = view_.empty();
    if (afterScroll) afterScroll(*this);
}

void Table::last() {
    requireActive("ir ao último registro");
    // With an empty view this asks for -1 and leaves no current row.
    moveTo(static_cast<int>(view_.size()) - 1, false);
    eof_ = true;
    bof_ = view_.empty();
    if (afterScroll) afterScroll(*this);
}

// The bound is tested after posting, which may re-place rows; at the last row only eof is set,
// with no move and no afterScroll.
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

// A number outside 1 to the record count is ignored without an error.
void Table::setRecNo(int recNo) {
    requireActive("ir a um registro");
    if (recNo < 1 || recNo > static_cast<int>(view_.size())) return;
    bof_ = eof_ = false;
    moveTo(recNo - 1, true);
}

// Scans the view in order and stops at the first match; null matches only null, and two nulls
// always match.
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

// String and Memo text is converted to Windows-1252 as they store it; integers are parsed, and
// every other type is looked for as a parsed number, returning false without moving when parsing
// fails.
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
    // A post that throws, for example on a missing required field, stops the navigation or edit
    // that called this.
    if (state_ == TableState::Edit || state_ == TableState::Insert) post();
}

void Table::append() {
    requireActive("incluir");
    checkBrowseMode();
    if (!store_) {
        throw DatasetError(name_ +
                           ": não é possível incluir: a tabela principal não tem registro atual");
    }
    // Only this store's own savepoints block an insert; nested stores are not checked.
    store_->requireNoSavepoint("incluir", false);
    if (beforeInsert) beforeInsert(*this);
    // The buffer comes from the store and syncDetails then binds the details to its nested stores;
    // a throw from beforeInsert stops before either happens.
    buf_ = store_->newValues();
    setState(TableState::Insert);
    syncDetails();
    if (afterInsert) afterInsert(*this);
}

void Table::edit() {
    requireActive("editar");
    if (state_ == TableState::Edit || state_ == TableState::Insert) return;
    // With no current row, edit becomes an insert.
    if (view_.empty() || cur_ < 0) return append();
    if (view_[cur_]->status == RowStatus::Deleted)
        throw DatasetError(name_ + ": um registro excluído não pode ser alterado");
    if (beforeEdit) beforeEdit(*this);
    // The buffer starts as a copy of the row, and written_ is emptied so the diff in commitEdit
    // sees only this edit's assignments.
    buf_ = copyValues(*layout_, view_[cur_]->values.get(), false);
    forgetWritten();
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
    // A null required field throws while the table stays in edit, so the values can still be fixed
    // and posted again.
    for (const int i : layout_->required) {
        if (buf_[i].isNull())
            throw DatasetError("O campo " + layout_->fields[i].name + " precisa ter um valor");
    }
    commitEdit();
    if (afterPost) afterPost(*this);
}

void Table::commitEdit() {
    auto values = std::move(buf_);
    modified_ = false;
    // A new row is added at the end of the store with the next sequence number, marked Inserted
    // only while changes are logged; this cursor is passed as the origin of the insert.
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
    // The row keeps its own nested stores: the buffer's nested entries are replaced by the row's,
    // so a post never swaps out nested rows.
    for (const int i : store_->nestedFields_)
        values[i] = std::move(old[i]);
    row->values = std::move(values);
    const Value* before = old.get();
    const RowStatus status = row->status;
    // Only the first change to an unmodified row, with logging on, keeps the old values as its
    // original; after that `before` points there and `old` is empty.
    if (status == RowStatus::Unmodified && store_->logChanges) {
        row->original = std::move(old);
        row->status = RowStatus::Modified;
        before = row->original.get();
    }
    // Tell every cursor which columns changed, so that each can re-place the row in its order.
    // Only the fields assigned during the edit can differ: the others are copies of the old values.
    std::sort(written_.begin(), written_.end());
    std::vector<int> changed;
    changed.swap(changedSpare_);  // a store inside this one's notice takes an empty one
    changed.clear();
    // The diff must be taken before keepForSavepoint, which may move `old` away and leave `before`
    // dangling.
    for (const int i : written_) {
        if (!layout_->nested[i] && !(before[i] == row->values[i])) changed.push_back(i);
    }
    forgetWritten();
    store_->keepForSavepoint(row, status, old);
    store_->notifyChanged(row, changed);
    changedSpare_.swap(changed);
    forObservers([&](TableObserver& o) { o.stateChanged(*this); });
}

void Table::cancel() {
    requireActive("cancelar");
    if (state_ != TableState::Edit && state_ != TableState::Insert) return;
    const bool inserting = state_ == TableState::Insert;
    // Browse is set before syncDetails so the details rebind to the current row, not the buffer;
    // the store itself is never touched by a cancel.
    state_ = TableState::Browse;
    modified_ = false;
    if (inserting) {
        syncDetails();  // let go of the new row's nested rows before freeing them
        buf_.reset();
    } else {
        buf_.reset();
        // After an edit, observers hear the current row with field -1.
        if (cur_ >= 0) forObservers([&](TableObserver& o) { o.rowChanged(*this, cur_, -1); });
    }
    forObservers([&](TableObserver& o) { o.stateChanged(*this); });
    if (afterCancel) afterCancel(*this);
}

void Table::remove() {
    requireActive("excluir");
    // Deleting the row being inserted just cancels the insert.
    if (state_ == TableState::Insert) return cancel();
    if (view_.empty() || cur_ < 0) throw DatasetError(name_ + ": a tabela está vazia");
    checkBrowseMode();
    if (view_[cur_]->status == RowStatus::Deleted)
        throw DatasetError(name_ + ": o registro já foi excluído");
    store_->requireNoSavepoint("excluir", false);
    if (beforeDelete) beforeDelete(*this);
    Row* row = view_[cur_];
    auto& rows = store_->rows_;
    auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.get() == row; });
    // A row in the view but not in the store's rows, such as one already in the deleted list,
    // leaves without notifying.
    if (it == rows.end()) return;
    RowStore::RowPtr owned = std::move(*it);
    rows.erase(it);
    // The row takes its place in the change log first, so that cursors showing deleted rows see
    // it as deleted; a row inserted since the last merge is freed at the end of this function.
    if (owned->status != RowStatus::Inserted && store_->logChanges) {
        owned->status = RowStatus::Deleted;
        store_->deleted_.push_back(std::move(owned));
    }
    // A row that is not kept in the change log is still held by `owned` here, so cursors can read
    // it while notified; it is freed when the function returns.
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
    // A table with no store reports no changes.
    return store_ ? store_->pendingChanges() : 0;
}

void Table::mergeChangeLog() {
    requireActive("incorporar as alterações");
    // Savepoints in this store or any nested store refuse the merge, checked before a pending edit
    // is posted, so a refusal posts nothing.
    if (store_) store_->requireNoSavepoint("incorporar as alterações", true);
    checkBrowseMode();
    if (store_) store_->mergeChangeLog();
    notifyObservers([&](TableObserver& o) { o.changesMerged(*this); });
}

void Table::setLogChanges(bool on) {
    requireActive("mudar o registro de alterações");
    // The flag belongs to the store, so it affects every cursor on it and only changes made from
    // now on.
    if (store_) store_->logChanges = on;
}

void Table::cancelUpdates() {
    requireActive("desfazer as alterações");
    if (store_) store_->requireNoSavepoint("desfazer as alterações", true);
    // A pending edit is cancelled, not posted, before the store drops its changes.
    if (state_ == TableState::Edit || state_ == TableState::Insert) cancel();
    if (store_) store_->cancelUpdates();
    notifyObservers([&](TableObserver& o) { o.changesCancelled(*this); });
}

// ---- observers

void Table::disableControls() {
    // Calls nest; each needs a matching enableControls.
    ++disabled_;
}

void Table::enableControls() {
    // Extra enable calls are ignored; at zero, observers get a full reset and then a move from -1
    // to the current row.
    if (disabled_ == 0) return;
    if (--disabled_ == 0) {
        forObservers([&](TableObserver& o) { o.tableReset(*this); });
        forObservers([&](TableObserver& o) { o.currentChanged(*this, -1, cur_); });
    }
}

void Table::addObserver(TableObserver* o) {
    if (!o) return;
    // Null and duplicates are ignored; the first observer adds this table to the store's
    // observedCursors_ count, which savepoints read to decide whether to notify.
    if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) return;
    observers_.push_back(o);
    if (liveObservers_++ == 0 && store_) ++store_->observedCursors_;
}

void Table::removeObserver(TableObserver* o) {
    auto it = std::find(observers_.begin(), observers_.end(), o);
    if (it == observers_.end() || !o) return;
    if (--liveObservers_ == 0 && store_) --store_->observedCursors_;
    // The list is not shortened mid-notification, so a walk in progress keeps valid positions.
    if (notifying_ > 0) {
        // A notification is walking the list: leave a hole, closed when it ends.
        *it = nullptr;
        observerHoles_ = true;
    } else {
        observers_.erase(it);
    }
}

void Table::endNotification() noexcept {
    // notifying_ counts nested notifications; only the outermost one to end compacts the holes.
    if (--notifying_ > 0 || !observerHoles_) return;
    observers_.erase(std::remove(observers_.begin(), observers_.end(), nullptr), observers_.end());
    observerHoles_ = false;
}

}  // namespace dataset
