#include "pricing/cota.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pricing/regrasitens.h"

namespace pricing {

using dataset::Field;
using dataset::Row;
using dataset::Table;

namespace {

void instala(Table& t, const char* priceField) {
    Field* qtd = &t.field("COTA_QTD_FORNECIMENTO");
    Field* valor = &t.field("COTA_VALOR_FORNECIMENTO");
    Field* price = &t.field(priceField);
    Table* table = &t;
    qtd->onChange = [table, qtd, valor, price](Field&) {
        if (table->tag == 1 && qtd->asFloat() > 0 && price->asFloat() > 0)
            valor->setFloat(r5(static_cast<long double>(qtd->asFloat()) * price->asFloat()));
    };
}

}  // namespace

void instalaRegrasCota(quotation::Proposta& p) {
    instala(p.cdsItens(), "VALOR");
    instala(p.cdsItensDoLote(), "VAUN");
}

namespace {

// The first item of each product code in the item table's current order, kept true while the
// replication stores items one by one (in an order by price, total or brand a store moves the
// stored row). Only the stored row changes its place relative to the others, so for each code it
// is enough to know the first of its rows not stored yet, whose order among themselves never
// changes, and the stored ones, in their present order. A row's place is its last known place
// carried through the moves the stores made since.
class PrimeirosPorCodigo {
  public:
    PrimeirosPorCodigo(Table& itens, int cadpro, int lc147) {
        const int n = itens.recordCount();
        for (int i = 0; i < n; ++i) {
            if (itens.valueAt(i, lc147).asBytes() == "S")
                grupos_.try_emplace(std::string(itens.valueAt(i, cadpro).asBytes()));
        }
        for (int i = 0; i < n; ++i) {
            auto g = grupos_.find(std::string(itens.valueAt(i, cadpro).asBytes()));
            if (g == grupos_.end()) continue;
            const Row* row = itens.rowAt(i);
            g->second.intocadas.push_back(row);
            lugares_.emplace(row, Lugar{i, 0, false});
        }
    }

    // The first row of `codigo` now; the code is one of a reserved-quota item, so it has one.
    const Row* primeiro(const std::string& codigo) {
        Grupo& g = grupos_.at(codigo);
        while (g.cabeca < g.intocadas.size() && lugares_.at(g.intocadas[g.cabeca]).armazenada)
            ++g.cabeca;
        const Row* intocada = g.cabeca < g.intocadas.size() ? g.intocadas[g.cabeca] : nullptr;
        const Row* armazenada = g.armazenadas.empty() ? nullptr : g.armazenadas.front();
        if (!intocada || !armazenada) return intocada ? intocada : armazenada;
        return posicao(intocada) < posicao(armazenada) ? intocada : armazenada;
    }

    bool armazenada(const Row* row) const {
        auto l = lugares_.find(row);
        return l != lugares_.end() && l->second.armazenada;
    }

    // `row`, of `codigo`, was stored and went from place `de` to place `para`.
    void armazenou(const Row* row, const std::string& codigo, int de, int para) {
        if (de != para) movimentos_.push_back({de, para});
        Lugar& l = lugares_.at(row);
        l = {para, movimentos_.size(), true};
        std::vector<const Row*>& a = grupos_.at(codigo).armazenadas;
        if (auto it = std::find(a.begin(), a.end(), row); it != a.end()) a.erase(it);
        a.insert(std::lower_bound(a.begin(), a.end(), para,
                                  [this](const Row* r, int p) { return posicao(r) < p; }),
                 row);
    }

  private:
    struct Lugar {
        int posicao;
        size_t movimentos;  // how many of the moves `posicao` accounts for
        bool armazenada;
    };
    struct Grupo {
        std::vector<const Row*> intocadas;  // in the order of the start
        size_t cabeca = 0;                  // before it, every row has been stored
        std::vector<const Row*> armazenadas;
    };

    int posicao(const Row* row) {
        Lugar& l = lugares_.at(row);
        for (; l.movimentos < movimentos_.size(); ++l.movimentos) {
            // The moved row left its place, and the rows after it closed up; then it took its
            // new place, and the rows from there on made room.
            const auto [de, para] = movimentos_[l.movimentos];
            if (l.posicao > de) --l.posicao;
            if (l.posicao >= para) ++l.posicao;
        }
        return l.posicao;
    }

    std::unordered_map<std::string, Grupo> grupos_;
    std::unordered_map<const Row*, Lugar> lugares_;
    std::vector<std::pair<int, int>> movimentos_;
};

// Walks the items and replicates onto the reserved-quota ones; true when there was any.
bool caminha(Table& itens) {
    const int cadpro = itens.field("CADPRO").index(), lc147 = itens.field("ITEM_LC147").index();
    Field& perc = itens.field("PERC");
    Field& valor = itens.field("VALOR");
    Field& obs = itens.field("OBS");
    PrimeirosPorCodigo primeiros(itens, cadpro, lc147);
    bool replicated = false;
    // Every row is visited once, in the current order. The rows before `i` have been visited; a
    // stored row that moved further down is met again and passed by.
    for (int i = 0; i < itens.recordCount();) {
        const Row* row = itens.rowAt(i);
        if (itens.valueAt(i, lc147).asBytes() != "S" || primeiros.armazenada(row)) {
            ++i;
            continue;
        }
        itens.setRecNo(i + 1);
        const std::string codigo(itens.valueAt(i, cadpro).asBytes());
        const Row* achado = primeiros.primeiro(codigo);
        const dataset::Value percValue = achado->values[perc.index()];
        const dataset::Value valorValue = achado->values[valor.index()];
        const dataset::Value obsValue = achado->values[obs.index()];
        itens.edit();
        perc.setValue(percValue);
        valor.setValue(valorValue);
        obs.setValue(obsValue);
        itens.post();
        replicated = true;
        const int para = itens.currentIndex();
        primeiros.armazenou(row, codigo, i, para);
        // Moved down, the rows after it closed up onto `i`; moved up (or not at all), the next
        // row to visit is still the one after `i`.
        if (para <= i) ++i;
    }
    return replicated;
}

bool replica(quotation::Proposta& p) {
    Table& itens = p.cdsItens();
    // The lot totals are summed once, after the last store, rather than after each: no rule reads
    // them meanwhile, and in an order by price or total every sum goes over all the items again.
    // A store refused halfway leaves the ones before it kept: their lots are summed all the same.
    quotation::SomaDosLotesAdiada somaDosLotes(p);
    bool replicated = false;
    try {
        replicated = caminha(itens);
    } catch (...) {
        somaDosLotes.soma();
        throw;
    }
    somaDosLotes.soma();
    if (!itens.isEmpty()) itens.last();
    return replicated;
}

}  // namespace

void replicaCotaReservada(quotation::Proposta& p) {
    if (!p.dialogs().askYesNo(
            "Confirma replicar os Preços e Marcas para os itens da Cota Reservada?", true))
        return;
    Table& itens = p.cdsItens();
    // A row being typed in is stored first, as going to the first item would.
    itens.checkBrowseMode();
    // The grid and the labels follow once, at the end, not at every item; a refusal on the way
    // brings them back too, with the refused row in edit state.
    bool replicated = false;
    {
        const dataset::ControlsDisabled suspensos{&itens, &p.cdsItensDoLote(), &p.cdsLotes()};
        replicated = replica(p);
    }
    p.dialogs().information(replicated ? "Replicação efetuada com sucesso!"
                                       : "Não existem itens de Cota Reservada!");
}

}  // namespace pricing
