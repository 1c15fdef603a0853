#include "pricing/cota.h"

#include <string>
#include <unordered_map>

#include "pricing/regrasitens.h"

namespace pricing {

using dataset::Field;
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

void replicaCotaReservada(quotation::Proposta& p) {
    if (!p.dialogs().askYesNo(
            "Confirma replicar os Preços e Marcas para os itens da Cota Reservada?", true))
        return;
    Table& itens = p.cdsItens();
    // A second cursor in the same order and filter finds the first item of each product code.
    Table& clone = p.abreClone();
    const int cadpro = clone.field("CADPRO").index();
    std::unordered_map<std::string, int> first;
    for (int i = 0, n = clone.recordCount(); i < n; ++i)
        first.emplace(std::string(clone.valueAt(i, cadpro).asBytes()), i);

    Field& lc147 = itens.field("ITEM_LC147");
    Field& code = itens.field("CADPRO");
    const int perc = clone.field("PERC").index(), valor = clone.field("VALOR").index(),
              obs = clone.field("OBS").index();
    bool replicated = false;
    try {
        for (itens.first(); !itens.eof(); itens.next()) {
            if (lc147.asRawText() != "S") continue;
            auto found = first.find(std::string(code.asRawText()));
            if (found == first.end()) continue;
            // Values read now: an earlier replication may have changed the found row.
            const dataset::Value percValue = clone.valueAt(found->second, perc);
            const dataset::Value valorValue = clone.valueAt(found->second, valor);
            const dataset::Value obsValue = clone.valueAt(found->second, obs);
            itens.edit();
            itens.field("PERC").setValue(percValue);
            itens.field("VALOR").setValue(valorValue);
            itens.field("OBS").setValue(obsValue);
            itens.post();
            replicated = true;
        }
    } catch (...) {
        clone.close();
        throw;
    }
    clone.close();
    p.dialogs().information(replicated ? "Replicação efetuada com sucesso!"
                                       : "Não existem itens de Cota Reservada!");
}

}  // namespace pricing
