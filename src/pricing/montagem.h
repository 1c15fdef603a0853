#pragma once
// The whole quotation core: attaches every rule layer to a quotation::Proposta. The program and
// prendal-cli build their core through this, so they run exactly the same rules.
//
// It lives here, above quotation, because the rules do: pricing links supplier for the supplier
// mode, and quotation knows neither.

#include "quotation/proposta.h"

namespace pricing {

// Price rules, lot totals and lot-item rules, supply limits, and the supplier mode switch.
// Call once, right after constructing `p`.
void montaProposta(quotation::Proposta& p);

}  // namespace pricing
