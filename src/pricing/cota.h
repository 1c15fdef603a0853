#pragma once
// Supply limits of items and lot items: while the loader appends a row (table marker 1), the
// quantity limit computes the value limit from the row's price.

#include "quotation/proposta.h"

namespace pricing {

// Attaches cdsItensCOTA_QTD_FORNECIMENTOChange and cdsItensDoLoteCOTA_QTD_FORNECIMENTOChange.
void instalaRegrasCota(quotation::Proposta& p);

}  // namespace pricing
