/*
 * Sets the supplier mode, then lot grouping: grouping is on only if the main table is active and
 * the current item's LOTE is not blank.
 */
#include "supplier/modo.h"

#include "quotation/text.h"

namespace supplier {

void AjustaModoFornecedor(quotation::Proposta& p, bool known) {
    p.setFornecedorConhecido(known);
    bool grouping = false;
    if (p.cdsPrincipal().active()) {
        dataset::Table& itens = p.cdsItens();
        grouping = itens.active() && !itens.isEmpty() &&
                   !quotation::trim(itens.field("LOTE").asRawText()).empty();
    }
    p.setAgrupamentoPorLote(grouping);
}

}  // namespace supplier
