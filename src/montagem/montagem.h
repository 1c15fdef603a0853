#pragma once
// The whole quotation core: attaches every rule layer to a quotation::Proposta. The program and
// prendal-cli build their core through this, so they run exactly the same rules.
//
// It is a target of its own, above pricing and supplier, so that neither rule layer links the
// other: pricing knows nothing of the supplier mode, supplier nothing of prices.

#include "quotation/proposta.h"

namespace montagem {

// Price rules, lot totals and lot-item rules, supply limits, and the supplier mode switch.
// Call once, right after constructing `p`.
void montaProposta(quotation::Proposta& p);

}  // namespace montagem
