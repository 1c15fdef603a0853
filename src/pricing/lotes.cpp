/*
 * Keeps lot data in step with the item table. Hooks on the item table recalculate one lot's totals
 * after each stored item, and move the lot list and the lot-item filter along with the current
 * item. Hooks on the lot-item table derive VATO from VAUN and back, refuse inserts while the
 * table's tag is 0, and run the brand check before a store. confirmaPrecoDoLote turns the filtered
 * lot items' total into the current item's unit price and total.
 */
#include "pricing/lotes.h"

#include <string>

#include "pricing/marca.h"
#include "pricing/regrasitens.h"
#include "quotation/tables.h"

namespace pricing {

using dataset::Field;
using dataset::Table;

void aplicaFiltroLote(quotation::Proposta& p) {
    Table& lotItems = p.cdsItensDoLote();
    // Filtering is switched off before the expression is replaced and switched on afterwards, so
    // the new ITEMP condition is the one that takes effect.
    lotItems.setFiltered(false);
    lotItems.setFilter("ITEMP = " + std::to_string(p.cdsItens().field("ITEM").asInteger()));
    lotItems.setFiltered(true);
    lotItems.first();
}

void removeFiltroLote(quotation::Proposta& p) {
    Table& lotItems = p.cdsItensDoLote();
    lotItems.setFiltered(false);
    lotItems.first();
}

namespace {

void cdsItensAfterPost(quotation::Proposta& p, Field& lote) {
    // While a file is copied in (or a run of stores asks for it), the lot totals are made once,
    // complete, after the last item.
    if (p.vCarregandoArquivo() || p.somaLotesAdiada() || lote.isNull()) return;
    // Controls are disabled so that recalculating and repositioning do not refresh bound views at
    // every step. The catch re-enables them before rethrowing, so a failure never leaves them off.
    Table& lotes = p.cdsLotes();
    Table& itens = p.cdsItens();
    lotes.disableControls();
    itens.disableControls();
    // One key, built from the raw LOTE text, drives both the recalculation and the repositioning
    // of the lot list.
    const std::string key = quotation::Proposta::chaveLote(lote.asRawText());
    try {
        p.recalculaLotes(&key);
        p.posicionaLote(key);
    } catch (...) {
        lotes.enableControls();
        itens.enableControls();
        throw;
    }
    lotes.enableControls();
    itens.enableControls();
}

void cdsItensAfterScroll(quotation::Proposta& p, Field& lote) {
    // The lot list follows the item only when LOTE is set. The filter is reapplied only when
    // per-item lot pricing is on and both tables are open.
    if (!lote.isNull()) p.posicionaLote(quotation::Proposta::chaveLote(lote.asRawText()));
    if (p.precoPorItemDoLote() && p.cdsItens().active() && p.cdsItensDoLote().active())
        aplicaFiltroLote(p);
}

void cdsItensAfterOpen(quotation::Proposta& p) {
    if (p.precoPorItemDoLote() && p.cdsItens().active() && p.cdsItensDoLote().active())
        aplicaFiltroLote(p);
}

struct Lote {
    Field *quan, *vaun, *vato, *marca, *flgMarca;
};

}  // namespace

void instalaRegrasLotes(quotation::Proposta& p) {
    Table& itens = p.cdsItens();
    Field* lote = &itens.field("LOTE");
    // The hooks hold raw pointers to p and to the LOTE field, so both must outlive the tables'
    // hooks.
    quotation::Proposta* pp = &p;
    itens.afterPost = [pp, lote](Table&) { cdsItensAfterPost(*pp, *lote); };
    itens.afterScroll = [pp, lote](Table&) { cdsItensAfterScroll(*pp, *lote); };
    itens.afterOpen = [pp](Table&) { cdsItensAfterOpen(*pp); };

    Table& t = p.cdsItensDoLote();
    Lote c{&t.field("QUAN"), &t.field("VAUN"), &t.field("VATO"), &t.field("MARCA"),
           &t.field("FLG_MARCA")};
    // Example: VAUN 2.5 with QUAN 4 gives VATO R5(10) = 10. With QUAN 0 or negative, VATO is left
    // alone.
    c.vaun->onChange = [c](Field&) {
        if (c.quan->asFloat() > 0)
            c.vato->setFloat(r5(static_cast<long double>(c.vaun->asFloat()) * c.quan->asFloat()));
    };
    // VAUN is derived only while it is 0. That guard ends the loop: VATO 10 with QUAN 4 sets VAUN
    // to 2.5, whose own hook writes VATO 10 again, and this time VAUN is no longer 0.
    c.vato->onChange = [c](Field&) {
        if (c.vaun->asFloat() == 0 && c.vato->asFloat() != 0 && c.quan->asFloat() != 0)
            c.vaun->setFloat(r5(static_cast<long double>(c.vato->asFloat()) / c.quan->asFloat()));
    };
    t.beforeInsert = [](Table& table) {
        // Inserts go through only while code has set a nonzero tag. Otherwise they are refused
        // silently.
        if (table.tag == 0) dataset::silentAbort();
    };
    t.beforePost = [pp, c](Table&) {
        // While a file is loading, the brand check is skipped.
        if (pp->vCarregandoArquivo()) return;
        verificaMarca(*pp, *c.marca, *c.flgMarca, {"cdsItensDoLote", "MARCA"}, true);
    };
}

bool confirmaPrecoDoLote(quotation::Proposta& p) {
    Table& itens = p.cdsItens();
    Table& lotItems = p.cdsItensDoLote();
    // A pending edit is posted first so that the aggregate includes it.
    if (lotItems.state() == dataset::TableState::Edit) lotItems.post();
    const dataset::Value sum = lotItems.aggregate(quotation::kTotalLote);
    const double qtd = itens.field("QTD").asFloat();
    if (sum.isNull() || qtd == 0) {
        p.dialogs().information(
            "Não há valor unitário a calcular para este lote: informe a quantidade do item e os "
            "valores dos itens do lote.");
        return false;
    }
    // Example: sum 100 with QTD 3 gives VALOR = R5 of 33.333… and TOTAL exactly 100, so VALOR ×
    // QTD may differ from TOTAL by the rounding.
    itens.edit();
    // The quotient is taken as a 64-bit float before it is rounded.
    const double quotient = sum.asFloat() / qtd;
    itens.field("VALOR").setFloat(r5(quotient));
    // TOTAL is set after VALOR because VALOR's change rule recomputes TOTAL as R5(VALOR × QTD).
    // Writing the sum last keeps the exact lot total.
    itens.field("TOTAL").setFloat(sum.asFloat());
    itens.post();
    return true;
}

}  // namespace pricing
