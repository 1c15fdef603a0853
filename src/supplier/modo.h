#pragma once
// The supplier mode: known supplier (CODIF above 0, identity fields locked) or new supplier.

#include "quotation/proposta.h"

namespace supplier {

// Puts the quotation into known-supplier mode (`known` true) or new-supplier mode, and decides
// lot grouping: in force when the item table's current item has a LOTE that is not blank.
void AjustaModoFornecedor(quotation::Proposta& p, bool known);

}  // namespace supplier
