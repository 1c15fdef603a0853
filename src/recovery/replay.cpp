#include "recovery/replay.h"

#include <cstdint>
#include <string>
#include <vector>

#include "dataset/conversions.h"
#include "quotation/tables.h"

namespace recovery {

using dataset::Table;
using dataset::TableState;

namespace {

// Takes the rules' messages while the changes are re-applied: the last one says why a change was
// refused. A question is answered yes: the change was stored when it was made, so the person then
// said yes or was not asked.
class Collector : public quotation::Dialogs {
  public:
    std::string last;
    void information(std::string_view t) override { last = t; }
    void warning(std::string_view t) override { last = t; }
    void error(std::string_view t) override { last = t; }
    bool askYesNo(std::string_view, bool) override { return true; }
    void focus(const quotation::FocusTarget&) override {}
};

bool editando(const Table& t) {
    return t.state() == TableState::Edit || t.state() == TableState::Insert;
}

// Finds rows by their key among the rows a table shows, through a map of the keys' hashes built
// when a row is not where the map says (the order or the filter changed) or not in it. A hash
// shared by two keys ends in a search from the top.
class Finder {
  public:
    explicit Finder(Table& t) : t_(t) {}

    // View index of the row whose key fields hold `key`; -1 when none.
    int find(const std::vector<FieldValue>& key) {
        if (!locate(key)) return -1;
        const uint64_t wanted =
            hashOf(key.size(), [&](size_t i) -> const dataset::Value& { return key[i].value; });
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt == 1 || fields_ != indexed_) rebuild();
            const int row = lookup(wanted);
            if (row >= 0 && matches(row, key)) return row;
            if (row < 0 && fresh_) return -1;
            if (row >= 0 && fresh_) break;  // another key with the same hash
        }
        for (int i = 0, n = t_.recordCount(); i < n; ++i) {
            if (matches(i, key)) return i;
        }
        return -1;
    }
    // The view may have changed (a store, a filter): the map is checked again before it is
    // trusted to say a row is missing.
    void touched() { fresh_ = false; }

  private:
    // The key's fields by index. A journal names the same fields record after record: they are
    // looked up again only when the names change.
    bool locate(const std::vector<FieldValue>& key) {
        bool same = found_ && key.size() == names_.size();
        for (size_t i = 0; same && i < key.size(); ++i)
            same = key[i].field == names_[i];
        if (same) return true;
        names_.clear();
        fields_.clear();
        found_ = false;
        for (const FieldValue& k : key) {
            const dataset::Field* f = t_.findField(k.field);
            if (!f) return false;
            names_.push_back(k.field);
            fields_.push_back(f->index());
        }
        found_ = true;
        return true;
    }
    // Equal for equal values of the same kind, wherever they are held.
    template <typename ValueAt>
    uint64_t hashOf(size_t n, ValueAt&& valueAt) {
        uint64_t h = 0xcbf29ce484222325ull;
        const auto mix = [&h](uint64_t x) { h ^= x + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        for (size_t i = 0; i < n; ++i) {
            const dataset::Value& v = valueAt(i);
            if (v.kind() == dataset::ValueKind::Int) {
                mix(static_cast<uint64_t>(v.kind()));
                mix(static_cast<uint64_t>(v.asInt()));
                continue;
            }
            buf_.clear();
            appendValue(buf_, v);
            for (unsigned char c : buf_)
                mix(c);
        }
        return h;
    }
    // The map is one array probed in order from the hash's slot: a lookup costs one trip to
    // memory, which is what a re-applied change pays most for in a large quotation.
    struct Slot {
        uint64_t hash = 0;
        int row = -1;  // -1: free
    };
    int lookup(uint64_t hash) const {
        if (slots_.empty()) return -1;
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            if (slots_[i].row < 0) return -1;
            if (slots_[i].hash == hash) return slots_[i].row;
        }
    }
    void rebuild() {
        indexed_ = fields_;
        const int n = t_.recordCount();
        size_t size = 16;
        while (size < static_cast<size_t>(n) * 2)
            size *= 2;
        slots_.assign(size, Slot{});
        const size_t mask = size - 1;
        for (int r = 0; r < n; ++r) {
            const uint64_t h = hashOf(indexed_.size(), [&](size_t k) -> const dataset::Value& {
                return t_.valueAt(r, indexed_[k]);
            });
            for (size_t i = h & mask;; i = (i + 1) & mask) {
                if (slots_[i].row < 0) {
                    slots_[i] = {h, r};
                    break;
                }
                // The first of equal keys stays, as a search from the top finds it.
                if (slots_[i].hash == h) break;
            }
        }
        fresh_ = true;
    }
    bool matches(int row, const std::vector<FieldValue>& key) const {
        if (row >= t_.recordCount()) return false;
        for (size_t i = 0; i < key.size(); ++i) {
            if (!(t_.valueAt(row, fields_[i]) == key[i].value)) return false;
        }
        return true;
    }

    Table& t_;
    std::vector<std::string> names_;
    std::vector<int> fields_, indexed_;
    bool found_ = false;
    std::string buf_;
    std::vector<Slot> slots_;
    bool fresh_ = false;
};

std::string textOf(const Table& t, const FieldValue& fv) {
    if (const dataset::Field* f = const_cast<Table&>(t).findField(fv.field))
        return dataset::valueText(f->def(), fv.value);
    return dataset::valueText(dataset::FieldDef::of(fv.field, dataset::FieldType::String),
                              fv.value);
}

const dataset::Value* keyValue(const std::vector<FieldValue>& key, std::string_view field) {
    for (const FieldValue& k : key) {
        if (k.field == field) return &k.value;
    }
    return nullptr;
}

class Replayer {
  public:
    explicit Replayer(quotation::Proposta& p)
        : p_(p),
          itens_(p.cdsItens()),
          lote_(p.cdsItensDoLote()),
          fornec_(p.cdsFornec()),
          itemFinder_(itens_),
          lotFinder_(lote_),
          parentFinder_(itens_) {}

    ReplayResult run(const std::vector<Record>& records) {
        const quotation::DialogosDesviados desvio(p_, collector_);
        {
            // The grids and edits bound to the tables wait until the changes are all in.
            const dataset::ControlsDisabled suspensas{&itens_, &lote_};
            // Every lot is summed once, after the last change: no rule a change runs reads the
            // lot list, and the journal holds no store of it (its totals are the core's own).
            quotation::SomaDosLotesAdiada somaDosLotes(p_);
            for (const Record& r : records) {
                collector_.last.clear();
                try {
                    apply(r);
                } catch (const dataset::Abort&) {
                    refuse(r, collector_.last.empty() ? "recusada pelas regras da cotação"
                                                      : collector_.last);
                } catch (const std::exception& e) {
                    refuse(r, e.what());
                }
            }
            somaDosLotes.soma();
            // As after a load: the first item current, its lot shown.
            if (itens_.active() && !itens_.isEmpty()) itens_.first();
        }
        return std::move(result_);
    }

  private:
    Table& table(TableId id) {
        switch (id) {
            case TableId::Fornec:
                return fornec_;
            case TableId::Itens:
                return itens_;
            case TableId::ItensDoLote:
                break;
        }
        return lote_;
    }

    void apply(const Record& r) {
        Table& t = table(r.table);
        switch (r.kind) {
            case Kind::Assign:
                if (!editando(t)) t.edit();
                assign(t, r.fields);
                ++result_.applied;
                return;
            case Kind::Post:
                if (r.table == TableId::Fornec) {
                    if (editando(t)) t.post();
                } else {
                    position(r);
                    t.edit();
                    assign(t, r.fields);
                    t.post();
                    touch(r.table);
                }
                ++result_.applied;
                return;
            case Kind::Cancel:
                if (editando(t)) t.cancel();
                return;
            case Kind::Delete:
                position(r);
                t.remove();
                touch(r.table);
                ++result_.applied;
                return;
            case Kind::Merge:
                if (t.active()) t.mergeChangeLog();
                return;
            case Kind::CancelAll:
                if (t.active()) t.cancelUpdates();
                touch(r.table);
                return;
        }
    }

    void assign(Table& t, const std::vector<FieldValue>& fields) {
        for (const FieldValue& fv : fields) {
            dataset::Field* f = t.findField(fv.field);
            if (!f) throw dataset::DatasetError("o campo " + fv.field + " não existe na cotação");
            f->setValue(fv.value);
        }
    }

    void touch(TableId id) {
        if (id == TableId::Itens) itemFinder_.touched();
        lotFinder_.touched();  // an item's scroll refilters the lot items
    }

    // Makes the record's row current, as a person moving to it would (the item's scroll rules
    // run: its lot is shown and, with lots priced item by item, its lot items).
    void position(const Record& r) {
        if (r.table == TableId::Itens) {
            const int row = itemFinder_.find(r.key);
            if (row < 0) throw dataset::DatasetError("não foi encontrado na cotação");
            itens_.setRecNo(row + 1);
            lotFinder_.touched();
            return;
        }
        int row = lotFinder_.find(r.key);
        if (row < 0 && lote_.filtered()) {
            // Filtered to another item's lot: the item this lot item belongs to comes first.
            if (const dataset::Value* itemp = keyValue(r.key, "ITEMP")) {
                const int parent = parentFinder_.find({{"ITEM", *itemp}});
                if (parent >= 0) {
                    itens_.setRecNo(parent + 1);
                    lotFinder_.touched();
                    row = lotFinder_.find(r.key);
                }
            }
        }
        if (row < 0) throw dataset::DatasetError("não foi encontrado na cotação");
        lote_.setRecNo(row + 1);
    }

    void refuse(const Record& r, std::string why) {
        Table& t = table(r.table);
        try {
            if (r.kind != Kind::Assign && editando(t)) t.cancel();
        } catch (const std::exception&) {
        }
        for (char& c : why) {
            if (c == '\r' || c == '\n') c = ' ';
        }
        result_.refused.push_back({describe(r), std::move(why)});
    }

    std::string describe(const Record& r) {
        Table& t = table(r.table);
        switch (r.table) {
            case TableId::Fornec: {
                std::string what = "Dados do fornecedor";
                if (!r.fields.empty()) what += " (" + r.fields.front().field + ")";
                return what;
            }
            case TableId::Itens:
                if (const dataset::Value* v = keyValue(r.key, "ITEMORC"))
                    return "Item " + textOf(t, {"ITEMORC", *v});
                return "Item";
            case TableId::ItensDoLote:
                break;
        }
        std::string what = "Item";
        if (const dataset::Value* v = keyValue(r.key, "ITEM"))
            what += " " + textOf(t, {"ITEM", *v});
        if (const dataset::Value* v = keyValue(r.key, "ITEMP")) {
            // The lot is named by the item number the grid shows for its row.
            std::string item = textOf(itens_, {"ITEM", *v});
            const int parent = parentFinder_.find({{"ITEM", *v}});
            if (parent >= 0)
                item = dataset::valueText(itens_.field("ITEMORC").def(),
                                          itens_.valueAt(parent, itens_.field("ITEMORC").index()));
            what += " do lote do item " + item;
        }
        return what;
    }

    quotation::Proposta& p_;
    Table &itens_, &lote_, &fornec_;
    Finder itemFinder_, lotFinder_, parentFinder_;
    Collector collector_;
    ReplayResult result_;
};

}  // namespace

ReplayResult replay(quotation::Proposta& p, const std::vector<Record>& records) {
    return Replayer(p).run(records);
}

std::string refusalMessage(const std::vector<Refusal>& refused) {
    if (refused.empty()) return {};
    // A message box holds a screenful; the rest is counted, never left out unsaid.
    constexpr size_t kShown = 15;
    std::string text = refused.size() == 1
                           ? "Uma alteração recuperada foi recusada pelas regras da cotação e não "
                             "foi aplicada:\r\r"
                           : std::to_string(refused.size()) +
                                 " alterações recuperadas foram recusadas pelas regras da cotação "
                                 "e não foram aplicadas:\r\r";
    for (size_t i = 0; i < refused.size() && i < kShown; ++i)
        text += refused[i].what + ": " + refused[i].why + "\r";
    if (refused.size() > kShown)
        text += "... e mais " + std::to_string(refused.size() - kShown) + ".\r";
    text += "\rConfira esses itens antes de confirmar a cotação.";
    return text;
}

}  // namespace recovery
