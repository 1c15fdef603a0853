#pragma once
// Lots: the lot totals kept at every item post, the lot list and lot-item filter following the
// current item, the lot-item rules and guards, and the core of pricing a lot item by item.

#include "quotation/proposta.h"

namespace pricing {

// Attaches cdsItensAfterPost, cdsItensAfterScroll and cdsItensAfterOpen to the item table, and
// cdsItensLoteVAUNChange, cdsItensLoteVATOChange, cdsItensDoLoteBeforeInsert and
// cdsItensDoLoteBeforePost to the lot-item table.
void instalaRegrasLotes(quotation::Proposta& p);

// Filters the lot items to the current item's lot ("ITEMP = " and its ITEM) and goes to the
// first of them; TOTAL_LOTE is then that lot's total.
void aplicaFiltroLote(quotation::Proposta& p);
// Shows every lot item again and goes to the first (after the lot window closes).
void removeFiltroLote(quotation::Proposta& p);

// What OK in the lot window does to the item row: the lot items' row is stored, the item takes
// VALOR = R5(TOTAL_LOTE / QTD) and TOTAL = TOTAL_LOTE, and is stored (its guards run and may
// refuse with dataset::Abort, leaving the row in edit state). With QTD 0 or no lot items there
// is no unit price to derive: a message says so, the item row is left unchanged and the result
// is false.
bool confirmaPrecoDoLote(quotation::Proposta& p);

}  // namespace pricing
