#include "recovery/recorder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <utility>
#include <vector>

#include "recovery/format.h"

namespace recovery {

using dataset::Field;
using dataset::Table;

namespace {

// The fields that find a row again, whatever order or filter the table has then.
std::vector<std::string_view> keyNames(TableId id) {
    switch (id) {
        case TableId::Itens:
            return {"ITEMORC", "ITEM"};
        case TableId::ItensDoLote:
            return {"ITEMP", "ITEM"};
        case TableId::Fornec:
            break;
    }
    return {};
}

// The quotation's clock is read at most once a second: a change's time is shown to the minute,
// and reading the local time at every post would cost as much as the post.
constexpr std::chrono::nanoseconds kClockReuse = std::chrono::seconds(1);

// A monotonic clock read at the cost of a memory load where the system has one (its ticks are a
// few milliseconds apart, plenty for the reuse above).
std::chrono::nanoseconds coarseNow() {
#ifdef CLOCK_MONOTONIC_COARSE
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
#else
    return std::chrono::steady_clock::now().time_since_epoch();
#endif
}

}  // namespace

struct Recorder::State : dataset::TableObserver {
    struct Tracked {
        Table* table = nullptr;  // the program's table, watched for merges and cancellations
        std::vector<int> key;    // indexes of the key fields
        std::vector<std::pair<int, dataset::Value>> pending;  // assigned, not yet stored
        std::vector<std::pair<std::string, dataset::Value>> deleting;
    };

    quotation::Proposta* p;  // null once the recorder is gone
    Sink sink;
    bool armed = false;
    int depth = 0;  // field change events under way: what they assign is the rules' doing
    std::array<Tracked, 3> tables;
    std::string buf;
    quotation::DateTimeNow when;
    std::chrono::nanoseconds clockRead{0};
    bool clockValid = false;

    State(quotation::Proposta& prop, Sink s) : p(&prop), sink(std::move(s)) {}

    Tracked& of(TableId id) { return tables[static_cast<size_t>(id)]; }

    bool recording() const { return p && armed && !p->vCarregandoArquivo(); }

    quotation::DateTimeNow now() {
        const auto t = coarseNow();
        if (!clockValid || t - clockRead >= kClockReuse) {
            when = p->clock().now();
            clockRead = t;
            clockValid = true;
        }
        return when;
    }

    // While a savepoint is open on the watched tables (a trial that may be taken back), what
    // is recorded waits in `held` (records end at `ends`); one mark per table told of a begin.
    std::string held;
    std::vector<size_t> ends;
    std::vector<size_t> marks;

    void emit(Kind kind, TableId id, const std::vector<FieldRef>& key,
              const std::vector<FieldRef>& fields) {
        if (!marks.empty()) {
            appendRecord(held, kind, id, now(), key, fields);
            ends.push_back(held.size());
            return;
        }
        buf.clear();
        appendRecord(buf, kind, id, now(), key, fields);
        sink(buf);
    }

    bool watched(const Table& t) const {
        for (const Tracked& tr : tables)
            if (tr.table == &t) return true;
        return false;
    }

    void savepointBegun(Table& t) override {
        if (watched(t)) marks.push_back(ends.size());
    }

    void savepointEnded(Table& t, bool kept) override {
        if (!watched(t) || marks.empty()) return;
        const size_t mark = marks.back();
        marks.pop_back();
        if (!kept) {
            // Taken back: as if never stored.
            ends.resize(std::min(mark, ends.size()));
            held.resize(ends.empty() ? 0 : ends.back());
            for (Tracked& tr : tables)
                tr.pending.clear();
        }
        if (!marks.empty()) return;
        // Kept: recorded now, once, in the order stored.
        if (recording()) {
            size_t begin = 0;
            for (const size_t end : ends) {
                sink(std::string_view(held).substr(begin, end - begin));
                begin = end;
            }
        }
        held.clear();
        ends.clear();
    }

    // Kept between stores, so that a store allocates nothing of its own.
    std::vector<FieldRef> keyRefs, fieldRefs;

    static std::string_view nameOf(const Table& t, int field) {
        return t.layout().fields[static_cast<size_t>(field)].name;
    }

    void assigned(TableId id, Field& f) {
        if (!recording()) return;
        if (id == TableId::Fornec) {
            emit(Kind::Assign, id, {}, {{f.name(), &f.value()}});
            return;
        }
        of(id).pending.emplace_back(f.index(), f.value());
    }

    void stored(TableId id, Table& t) {
        Tracked& tr = of(id);
        if (recording()) {
            keyRefs.clear();
            fieldRefs.clear();
            for (int k : tr.key)
                keyRefs.push_back({nameOf(t, k), &t.field(k).value()});
            for (const auto& [field, value] : tr.pending)
                fieldRefs.push_back({nameOf(t, field), &value});
            emit(Kind::Post, id, keyRefs, fieldRefs);
        }
        tr.pending.clear();
    }

    void cancelled(TableId id) {
        of(id).pending.clear();
        if (recording() && id == TableId::Fornec) emit(Kind::Cancel, id, {}, {});
    }

    void deleting(TableId id, Table& t) {
        Tracked& tr = of(id);
        tr.deleting.clear();
        for (int k : tr.key)
            tr.deleting.emplace_back(std::string(nameOf(t, k)), t.field(k).value());
    }

    void deleted(TableId id) {
        Tracked& tr = of(id);
        if (recording()) {
            std::vector<FieldRef> key;
            for (const auto& [name, value] : tr.deleting)
                key.push_back({name, &value});
            emit(Kind::Delete, id, key, {});
        }
        tr.deleting.clear();
    }

    void logChanged(Table& t, Kind kind) {
        for (size_t i = 0; i < tables.size(); ++i) {
            if (tables[i].table != &t) continue;
            const auto id = static_cast<TableId>(i);
            if (kind == Kind::CancelAll) tables[i].pending.clear();
            if (recording()) emit(kind, id, {}, {});
        }
    }

    void changesMerged(Table& t) override { logChanged(t, Kind::Merge); }
    void changesCancelled(Table& t) override { logChanged(t, Kind::CancelAll); }
    void tableDestroyed(Table& t) override {
        for (Tracked& tr : tables) {
            if (tr.table == &t) tr.table = nullptr;
        }
    }

    void install(const std::shared_ptr<State>& self, quotation::Proposta& q);
};

namespace {

using StatePtr = std::shared_ptr<Recorder::State>;

// Wraps a field's change event: an assignment made while no change event runs is one given from
// outside the rules, and is recorded.
struct ChangeHook {
    StatePtr s;
    TableId id;
    std::function<void(Field&)> inner;

    void operator()(Field& f) const {
        Recorder::State& st = *s;
        if (st.depth == 0) st.assigned(id, f);
        ++st.depth;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{st.depth};
        if (inner) inner(f);
    }
};

enum class Event { BeforeEdit, AfterPost, AfterCancel, BeforeDelete, AfterDelete };

template <Event E>
struct TableHook {
    StatePtr s;
    TableId id;
    std::function<void(Table&)> inner;

    void operator()(Table& t) const {
        Recorder::State& st = *s;
        if constexpr (E == Event::BeforeEdit) {
            // A row's edit begins: whatever was assigned before belongs to a store this
            // recorder never heard of, and must not be taken for this row's.
            st.of(id).pending.clear();
            if (inner) inner(t);
        } else if constexpr (E == Event::BeforeDelete) {
            if (inner) inner(t);  // a guard that refuses leaves nothing to record
            st.deleting(id, t);
        } else {
            // The row is stored, cancelled or gone before the rules' own handling runs.
            if constexpr (E == Event::AfterPost) st.stored(id, t);
            if constexpr (E == Event::AfterCancel) st.cancelled(id);
            if constexpr (E == Event::AfterDelete) st.deleted(id);
            if (inner) inner(t);
        }
    }
};

template <Event E>
void wrap(std::function<void(Table&)>& event, const StatePtr& s, TableId id) {
    if (event.target<TableHook<E>>()) return;  // already ours
    event = TableHook<E>{s, id, std::move(event)};
}

}  // namespace

void Recorder::State::install(const StatePtr& self, quotation::Proposta& q) {
    const std::pair<TableId, Table*> all[] = {{TableId::Fornec, &q.cdsFornec()},
                                              {TableId::Itens, &q.cdsItens()},
                                              {TableId::ItensDoLote, &q.cdsItensDoLote()}};
    for (const auto& [id, t] : all) {
        for (int i = 0; i < t->fieldCount(); ++i) {
            Field& f = t->field(i);
            if (f.type() == dataset::FieldType::Nested || f.onChange.target<ChangeHook>()) continue;
            f.onChange = ChangeHook{self, id, std::move(f.onChange)};
        }
        wrap<Event::BeforeEdit>(t->beforeEdit, self, id);
        wrap<Event::AfterPost>(t->afterPost, self, id);
        wrap<Event::AfterCancel>(t->afterCancel, self, id);
        wrap<Event::BeforeDelete>(t->beforeDelete, self, id);
        wrap<Event::AfterDelete>(t->afterDelete, self, id);

        Tracked& tr = of(id);
        tr.key.clear();
        for (std::string_view name : keyNames(id)) {
            if (Field* k = t->findField(name)) tr.key.push_back(k->index());
        }
        if (tr.table != t) {
            if (tr.table) tr.table->removeObserver(this);
            t->addObserver(this);
            tr.table = t;
        }
    }
}

Recorder::Recorder(quotation::Proposta& p, Sink sink)
    : s_(std::make_shared<State>(p, std::move(sink))) {
    // Runs now on the program's tables, and again whenever the rules are attached anew; never
    // on the tables a load copies into, whose changes are not the person's.
    std::weak_ptr<State> weak = s_;
    p.addRuleInstaller([weak](quotation::Proposta& q) {
        if (auto s = weak.lock(); s && s->p && !q.vCarregandoArquivo()) s->install(s, q);
    });
}

Recorder::~Recorder() {
    for (State::Tracked& tr : s_->tables) {
        if (tr.table) tr.table->removeObserver(s_.get());
        tr.table = nullptr;
    }
    // The hooks stay in the tables and pass every event through from now on.
    s_->p = nullptr;
    s_->armed = false;
}

void Recorder::setArmed(bool on) {
    s_->armed = on;
    s_->clockValid = false;
    for (State::Tracked& tr : s_->tables)
        tr.pending.clear();
}

bool Recorder::armed() const {
    return s_->armed;
}

}  // namespace recovery
