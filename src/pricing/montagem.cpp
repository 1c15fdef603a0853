/*
 * Registers one rule installer that runs instalaRegrasItens, instalaRegrasLotes and
 * instalaRegrasCota, in that order, on the quotation. It also sets the quotation's supplier-mode
 * callback to supplier::AjustaModoFornecedor.
 */
#include "pricing/montagem.h"

#include "pricing/cota.h"
#include "pricing/lotes.h"
#include "pricing/regrasitens.h"
#include "supplier/modo.h"

namespace pricing {

void montaProposta(quotation::Proposta& p) {
    p.addRuleInstaller([](quotation::Proposta& q) {
        instalaRegrasItens(q);
        instalaRegrasLotes(q);
        instalaRegrasCota(q);
    });
    p.setAjustaModoFornecedor(
        [](quotation::Proposta& q, bool known) { supplier::AjustaModoFornecedor(q, known); });
}

}  // namespace pricing
