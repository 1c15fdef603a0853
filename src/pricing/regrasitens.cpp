#include "pricing/regrasitens.h"

#include "funcoes/arredonda.h"
#include "pricing/marca.h"
#include "quotation/tables.h"

namespace pricing {

using dataset::Field;
using dataset::Table;
using quotation::Julgamento;

double r5(long double x) {
    return static_cast<double>(funcoes::Arredonda(5, x));
}

namespace {

// The item fields the rules read, resolved once per table.
struct Itens {
    quotation::Proposta* p;
    Field* tipo;  // header TIPO_JULGAMENTO
    Field *qtd, *valor, *total, *perc, *vamed1, *vatomed1, *obs, *flgMarca, *flgPrc;

    Julgamento julgamento() const { return quotation::julgamentoDe(tipo->asRawText()); }
};

long double ext(const Field* f) {
    return static_cast<long double>(f->asFloat());
}

void cdsItensQTDChange(const Itens& c) {
    if (c.julgamento() != Julgamento::Preco) {
        c.total->setFloat(c.vatomed1->asFloat());
    } else {
        c.total->setFloat(r5(ext(c.valor) * ext(c.qtd)));
    }
}

void cdsItensVALORChange(const Itens& c) {
    if (c.qtd->asFloat() > 0) c.total->setFloat(r5(ext(c.valor) * ext(c.qtd)));
}

void cdsItensTOTALChange(const Itens& c) {
    if (c.valor->asFloat() == 0 && c.total->asFloat() != 0 && c.qtd->asFloat() != 0)
        c.valor->setFloat(r5(ext(c.total) / ext(c.qtd)));
}

void cdsItensPERCChange(const Itens& c) {
    // An empty percentage on a priced item is no percentage at all: a return file reopened under
    // a percentage judgement carries the unit prices typed under lot grouping with PERC empty,
    // and they must come back as they were saved.
    if (c.perc->isNull() && c.valor->asFloat() != 0) return;
    if (c.vamed1->asFloat() <= 0) return;
    const Julgamento j = c.julgamento();
    long double factor;
    if (j == Julgamento::Desconto) {
        factor = (100.0L - ext(c.perc)) / 100.0L;
    } else if (j == Julgamento::Acrescimo) {
        factor = (ext(c.perc) + 100.0L) / 100.0L;
    } else {
        return;
    }
    // Every percentage derives the unit price from its own total, as the first one does: the
    // unit price is cleared (which clears the total with it) so that the total's rule derives
    // it again. Otherwise a second percentage would leave the first one's unit price beside the
    // new total, and the return file and the printed proposal would disagree.
    if (c.valor->asFloat() != 0) c.valor->setFloat(0);
    c.total->setFloat(r5(factor * ext(c.vatomed1)));
}

void cdsItensBeforePost(const Itens& c) {
    if (c.valor->isNull()) c.valor->setFloat(0);
    if (c.total->isNull()) c.total->setFloat(0);
    quotation::Proposta& p = *c.p;
    if (p.vCarregandoArquivo()) return;
    verificaMarca(p, *c.obs, *c.flgMarca, {"cdsItens", "OBS"}, false);
    if (p.precoPorItemDoLote() && c.flgPrc->asRawText() == "Sim" && c.total->asFloat() > 0) {
        Table& lotItems = p.cdsItensDoLote();
        bool ok = false;
        if (lotItems.active()) {
            const dataset::Value sum = lotItems.aggregate(quotation::kTotalLote);
            ok = !sum.isNull() && sum.asFloat() == c.total->asFloat();
        }
        if (!ok) {
            p.dialogs().warning("Para este lote, é obrigatório preencher a proposta por item!");
            dataset::silentAbort();
        }
    }
}

}  // namespace

void instalaRegrasItens(quotation::Proposta& p) {
    Table& t = p.cdsItens();
    Itens c{&p,
            &p.cdsPrincipal().field("TIPO_JULGAMENTO"),
            &t.field("QTD"),
            &t.field("VALOR"),
            &t.field("TOTAL"),
            &t.field("PERC"),
            &t.field("VAMED1"),
            &t.field("VATOMED1"),
            &t.field("OBS"),
            &t.field("FLG_MARCA"),
            &t.field("FLG_PRC_POR_ITEM")};
    c.qtd->onChange = [c](Field&) { cdsItensQTDChange(c); };
    c.valor->onChange = [c](Field&) { cdsItensVALORChange(c); };
    c.total->onChange = [c](Field&) { cdsItensTOTALChange(c); };
    c.perc->onChange = [c](Field&) { cdsItensPERCChange(c); };
    t.beforeInsert = [](Table& table) {
        if (table.tag == 0) dataset::silentAbort();
    };
    t.beforeDelete = [](Table&) { dataset::silentAbort(); };
    t.beforePost = [c](Table&) { cdsItensBeforePost(c); };
}

}  // namespace pricing
