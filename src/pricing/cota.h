#pragma once
// Supply limits of items and lot items: while the loader appends a row (table marker 1), the
// quantity limit computes the value limit from the row's price.

#include "quotation/proposta.h"

namespace pricing {

// Attaches cdsItensCOTA_QTD_FORNECIMENTOChange and cdsItensDoLoteCOTA_QTD_FORNECIMENTOChange.
void instalaRegrasCota(quotation::Proposta& p);

// The replication of prices and brands onto the reserved-quota items ("&Replicar Preço e Marca
// para os itens da Cota Reservada"): after the question, every item is visited once in the item
// table's current order, and each item with ITEM_LC147 "S" takes PERC, VALOR and OBS of the
// first item of the same CADPRO in that order at the moment it is reached (itself when it comes
// first), and is stored. A store may move the row in an order by price, total or brand; the
// pairing and the walk follow it. The tables' controls are suspended meanwhile. Then the success
// or "nothing to do" message. A refused store (brand or lot check) ends the replication there
// with dataset::Abort, without the final message: the rows stored before it stay stored, the
// refused row stays in edit state. Otherwise the item table is left on its last row.
void replicaCotaReservada(quotation::Proposta& p);

}  // namespace pricing
