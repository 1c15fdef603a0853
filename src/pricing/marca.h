#pragma once
// The brand check shared by items (OBS) and lot items (MARCA).

#include "dataset/table.h"
#include "quotation/proposta.h"

namespace pricing {

// When `brand` is blank, acts on the entity's rule `flag` (trimmed, compared exactly):
// "Obrigatório" focuses `target`, tells "Informe a marca do produto para o item!" and refuses
// (silent abort); "Alertar" tells the same and goes on (focusing `target` first when
// `focusOnAlert`); "Perguntar" asks whether to go on, and on No focuses `target` and refuses.
// Any other flag checks nothing. Throws dataset::Abort to refuse.
void verificaMarca(quotation::Proposta& p, const dataset::Field& brand, const dataset::Field& flag,
                   const quotation::FocusTarget& target, bool focusOnAlert);

}  // namespace pricing
