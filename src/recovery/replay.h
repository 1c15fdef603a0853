#pragma once
// Re-applying journalled changes to the quotation just opened: each row is found by its key,
// put into edit state, given the recorded values through its fields as if they were typed (every
// field rule runs), and stored (every guard runs). The rules' messages and questions are not put
// to the person one by one: a question gets the answer that let the change be stored when it was
// made (yes), and a change a guard or a field refuses is left out and reported with the reason.

#include <string>
#include <vector>

#include "quotation/proposta.h"
#include "recovery/format.h"

namespace recovery {

struct Refusal {
    std::string what;  // "Item 12", "Item 3 do lote do item 7", "Dados do fornecedor (CEP)"
    std::string why;   // the rule's message or the field's reason, in Portuguese
};

struct ReplayResult {
    int applied = 0;
    std::vector<Refusal> refused;
};

ReplayResult replay(quotation::Proposta& p, const std::vector<Record>& records);

// The message that lists what was refused, or empty when nothing was.
std::string refusalMessage(const std::vector<Refusal>& refused);

}  // namespace recovery
