/*
 * Acts only when the brand field is blank after trimming. The trimmed flag text is compared
 * exactly with three constants: the first one refuses the store via dataset::silentAbort,
 * "Alertar" only informs, and "Perguntar" asks and refuses on No. Any other flag text lets the
 * store go on unchecked.
 */
#include "pricing/marca.h"

#include "quotation/text.h"

namespace pricing {

namespace {
// The flags as the entity writes them, in the file's single-byte code page.
constexpr std::string_view kObrigatorio = "Obrigat\xF3rio";
constexpr std::string_view kAlertar = "Alertar";
constexpr std::string_view kPerguntar = "Perguntar";
constexpr std::string_view kInformeMarca = "Informe a marca do produto para o item!";
}  // namespace

void verificaMarca(quotation::Proposta& p, const dataset::Field& brand, const dataset::Field& flag,
                   const quotation::FocusTarget& target, bool focusOnAlert) {
    // A non-blank brand ends the check without reading the flag.
    if (!quotation::trim(brand.asRawText()).empty()) return;
    const std::string_view rule = quotation::trim(flag.asRawText());
    quotation::Dialogs& d = p.dialogs();
    if (rule == kObrigatorio) {
        d.focus(target);
        d.information(kInformeMarca);
        // silentAbort throws, so nothing after it in the caller's store runs.
        dataset::silentAbort();
    } else if (rule == kAlertar) {
        if (focusOnAlert) d.focus(target);
        d.information(kInformeMarca);
    } else if (rule == kPerguntar) {
        if (!d.askYesNo("Não foi informado a marca do produto para o item!\r\rDeseja continuar "
                        "mesmo assim ?",
                        false)) {
            d.focus(target);
            dataset::silentAbort();
        }
    }
}

}  // namespace pricing
