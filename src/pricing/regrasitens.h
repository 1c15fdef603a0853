#pragma once
// The item table's price rules and guards: the field rules that keep QTD, VALOR, TOTAL and PERC
// consistent for the judgement kind, and the guards before insert, delete and post (brand check,
// per-item lot check).

#include "quotation/proposta.h"

namespace pricing {

// Attaches cdsItensQTDChange, cdsItensVALORChange, cdsItensTOTALChange, cdsItensPERCChange,
// cdsItensBeforeInsert, cdsItensBeforeDelete and cdsItensBeforePost to `p`'s item table.
void instalaRegrasItens(quotation::Proposta& p);

// R5 of a product or quotient formed in extended precision from the stored values.
double r5(long double x);

}  // namespace pricing
