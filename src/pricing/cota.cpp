#include "pricing/cota.h"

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

}  // namespace pricing
