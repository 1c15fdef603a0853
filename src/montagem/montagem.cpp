/*
 * Registers one installer that runs the item, lot and quota rule setups in that order, and routes
 * the supplier mode hook to supplier::AjustaModoFornecedor.
 */
#include "montagem/montagem.h"

#include "pricing/cota.h"
#include "pricing/lotes.h"
#include "pricing/regrasitens.h"
#include "supplier/modo.h"

namespace montagem {

void montaProposta(quotation::Proposta& p) {
    p.addRuleInstaller([](quotation::Proposta& q) {
        pricing::instalaRegrasItens(q);
        pricing::instalaRegrasLotes(q);
        pricing::instalaRegrasCota(q);
    });
    p.setAjustaModoFornecedor(
        [](quotation::Proposta& q, bool known) { supplier::AjustaModoFornecedor(q, known); });
}

}  // namespace montagem
