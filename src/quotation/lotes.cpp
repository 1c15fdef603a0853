// Lot totals: the lot list holds, per lot key, the sum of its items' TOTAL.
#include <algorithm>
#include <unordered_set>

#include "quotation/lotcache.h"
#include "quotation/proposta.h"
#include "quotation/text.h"

namespace quotation {

using dataset::Table;

namespace {

// Orders by fields that no edit of the supplier changes keep every row where it is, so the
// summing order of a lot stays valid from one post to the next.
bool stableOrder(Table& t) {
    if (t.filtered()) return false;
    std::string fields = t.indexFieldNames();
    if (!t.indexName().empty()) {
        const dataset::IndexDef* def = t.findIndexDef(t.indexName());
        if (!def) return false;
        fields = def->fields;
    }
    static const std::unordered_set<std::string> kFixed = {
        "LOTE", "ITEMORC", "ITEM", "CADPRO", "DESCRICAO", "UNIDADE", "NUMORC", "CODIF", "QTD"};
    size_t start = 0;
    while (start <= fields.size()) {
        size_t end = fields.find(';', start);
        if (end == std::string::npos) end = fields.size();
        const std::string name =
            upperAscii(trim(std::string_view(fields).substr(start, end - start)));
        if (!name.empty() && !kFixed.count(name)) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

void Proposta::recalculaLotes(const std::string* key) {
    Table& itens = cdsItens();
    Table& lotes = *lotes_;
    if (!itens.active() || !lotes.active()) return;
    LotCache& cache = *lotCache_;
    dataset::Field& lotTotal = lotes.field("TOTAL");

    const auto writeLot = [&](const std::string& k, double value) {
        if (!posicionaLote(k)) return;
        if (!lotTotal.isNull() && lotTotal.asFloat() == value &&
            std::signbit(lotTotal.asFloat()) == std::signbit(value))
            return;
        lotes.edit();
        lotTotal.setFloat(value);
        lotes.post();
    };
    const auto number = [](const dataset::Value& v) { return v.isNull() ? 0.0 : v.asFloat(); };

    // Only the posted item's lot is summed again, from the totals remembered for its other
    // rows, while the item table keeps the order those rows were collected in.
    if (key && cache.valid && cache.itemCount == itens.recordCount() && itens.currentIndex() >= 0 &&
        cache.filtered == itens.filtered() && cache.indexFieldNames == itens.indexFieldNames() &&
        cache.indexName == itens.indexName() &&
        (!cache.filtered || cache.filter == itens.filter())) {
        const dataset::Row* row = itens.rowAt(itens.currentIndex());
        auto it = cache.rows.find(*key);
        if (it != cache.rows.end()) {
            LotCache::Lot& lot = it->second;
            auto pos = std::find(lot.rows.begin(), lot.rows.end(), row);
            // The posted row must still be one of its lot's rows (its lot did not change).
            if (pos != lot.rows.end()) {
                lot.totals[pos - lot.rows.begin()] = number(row->values[cache.totalIdx]);
                double sum = 0;
                for (double t : lot.totals)
                    sum += t;
                writeLot(*key, sum);
                return;
            }
        }
    }

    // Every lot, over all items in the item table's current order. The lot list is rewritten
    // whole, so whoever shows it hears once, at the end, rather than at every lot moved to and
    // posted (a load of thousands of lots would otherwise redraw the lot total thousands of times).
    const dataset::ControlsDisabled suspensa{&lotes};
    cache.rows.clear();
    cache.loteIdx = itens.field("LOTE").index();
    cache.totalIdx = itens.field("TOTAL").index();
    const int n = itens.recordCount();
    for (int i = 0; i < n; ++i) {
        const dataset::Row* row = itens.rowAt(i);
        const dataset::Value& lote = row->values[cache.loteIdx];
        if (lote.isNull()) continue;
        LotCache::Lot& lot = cache.rows[chaveLote(lote.asBytes())];
        lot.rows.push_back(row);
        lot.totals.push_back(number(row->values[cache.totalIdx]));
    }
    cache.valid = stableOrder(itens);
    cache.indexFieldNames = itens.indexFieldNames();
    cache.indexName = itens.indexName();
    cache.filtered = itens.filtered();
    cache.filter = itens.filter();
    cache.itemCount = n;
    const int keyIdx = lotes.field("LOTE").index();
    for (int j = 0, m = lotes.recordCount(); j < m; ++j) {
        const std::string k(lotes.valueAt(j, keyIdx).asBytes());
        auto found = cache.rows.find(k);
        double sum = 0;
        if (found != cache.rows.end()) {
            for (double t : found->second.totals)
                sum += t;
        }
        writeLot(k, sum);
    }
}

void SomaDosLotesAdiada::soma() {
    p_.adiaSomaLotes(antes_);
    if (antes_ || !p_.cdsLotes().active() || p_.cdsLotes().isEmpty()) return;
    p_.recalculaLotes(nullptr);
    Table& itens = p_.cdsItens();
    if (itens.currentIndex() >= 0 && !itens.field("LOTE").isNull())
        p_.posicionaLote(Proposta::chaveLote(itens.field("LOTE").asRawText()));
}

bool Proposta::posicionaLote(std::string_view key) {
    Table& lotes = *lotes_;
    if (!lotes.active()) return false;
    LotCache& cache = *lotCache_;
    const int count = lotes.recordCount();
    if (cache.lotCount != count) {
        cache.lotRecNo.clear();
        const int keyIdx = lotes.field("LOTE").index();
        for (int j = 0; j < count; ++j)
            cache.lotRecNo.emplace(std::string(lotes.valueAt(j, keyIdx).asBytes()), j + 1);
        cache.lotCount = count;
        cache.lastKey.clear();
        cache.lastRecNo = 0;
    }
    int recNo = cache.lastRecNo;
    if (recNo == 0 || key != cache.lastKey) {
        auto it = cache.lotRecNo.find(std::string(key));
        if (it == cache.lotRecNo.end()) return false;
        recNo = it->second;
        cache.lastKey = key;
        cache.lastRecNo = recNo;
    }
    if (lotes.recNo() != recNo) lotes.setRecNo(recNo);
    return true;
}

}  // namespace quotation
