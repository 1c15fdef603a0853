/*
 * Builds the item grid's column plan as a plain list and adjusts it to the open quotation, finding
 * every column by its field name through indiceColuna. colunasGradeItens gives the plan as
 * created, and ajustaColunasPosCarga then sets visibility, titles, widths, colours and read-only
 * flags on that plan in place. define and precoDigitado skip a name the plan lacks, while the
 * steps that dereference colunaDe directly need that column present. The lot-grouping step runs
 * last, so it overrides what the judgement kind set for the percentage and the unit price.
 */
#include "pricing/gradeitens.h"

namespace pricing {

namespace {

ColunaItem coluna(std::string campo, std::string titulo, AlinhamentoTitulo a, int largura,
                  CorColuna cor, bool visivel) {
    ColunaItem c;
    c.campo = std::move(campo);
    c.titulo = std::move(titulo);
    c.alinhamento = a;
    c.largura = largura;
    c.cor = cor;
    c.visivel = visivel;
    return c;
}

// The pointer goes into the vector itself, so it stays valid only while the plan is not resized.
ColunaItem* colunaDe(PlanoGrade& plano, std::string_view campo) {
    const int i = indiceColuna(plano, campo);
    return i < 0 ? nullptr : &plano[static_cast<size_t>(i)];
}

void define(PlanoGrade& plano, std::string_view campo, bool visivel) {
    if (ColunaItem* c = colunaDe(plano, campo)) c->visivel = visivel;
}

// The unit price as the supplier types it, or left to the percentage rules.
void precoDigitado(PlanoGrade& plano, bool digitado) {
    // Under price judgement VALOR is shown, editable and price-coloured; otherwise it is hidden,
    // read-only and window-coloured, since the percentage rules fill it.
    if (ColunaItem* c = colunaDe(plano, "VALOR")) {
        c->visivel = digitado;
        c->somenteLeitura = !digitado;
        c->cor = digitado ? CorColuna::Preco : CorColuna::Janela;
    }
}

}  // namespace

PlanoGrade colunasGradeItens() {
    using A = AlinhamentoTitulo;
    using C = CorColuna;
    // Every name in the read-only loop below is in this list, so colunaDe never returns null
    // there.
    PlanoGrade p = {
        coluna("LOTE", "Lote", A::Esquerda, 0, C::Grade, false),
        coluna("ITEMORC", "Item", A::Centro, 32, C::Grade, true),
        coluna("CADPRO", "Código", A::Centro, 70, C::Grade, true),
        coluna("DESCRICAO", "Descrição", A::Esquerda, 250, C::Grade, true),
        coluna("UNIDADE", "Unidade", A::Esquerda, 50, C::Grade, true),
        coluna("QTD", "Qtde", A::Direita, 50, C::Grade, true),
        coluna("COTA_QTD_FORNECIMENTO", "Limite de Fornecimento Por Quantidade", A::Esquerda, 0,
               C::Preco, false),
        coluna("VAMED1", "Valor Estimado", A::Centro, 0, C::Grade, false),
        coluna("VATOMED1", "Total Estimado", A::Centro, 0, C::Grade, false),
        coluna("PERC", "% Desconto", A::Centro, 0, C::Preco, false),
        coluna("VALOR", "Valor Unitário", A::Direita, 80, C::Preco, true),
        coluna("TOTAL", "Valor Total", A::Direita, 90, C::Grade, true),
        coluna("FLG_PRC_POR_ITEM", "Preço por Item", A::Esquerda, 0, C::Grade, false),
        coluna("COTA_VALOR_FORNECIMENTO", "Limite de Fornecimento Por Valor Total", A::Esquerda, 0,
               C::Preco, false),
        coluna("OBS", "Marca / Modelo", A::Esquerda, 200, C::Preco, true),
        coluna("OBS_ITEM", "Observação", A::Esquerda, 250, C::Grade, true),
        coluna("PERC_BDI", "% BDI", A::Esquerda, 56, C::Grade, true),
        coluna("PERC_ENCSOC", "% Encargos Sociais", A::Esquerda, 114, C::Grade, true),
    };
    // Creation-time set-up: what the supplier never types is read-only.
    for (const char* campo : {"LOTE", "ITEMORC", "CADPRO", "DESCRICAO", "UNIDADE", "QTD", "VAMED1",
                              "VATOMED1", "TOTAL", "OBS_ITEM"})
        colunaDe(p, campo)->somenteLeitura = true;
    return p;
}

int indiceColuna(const PlanoGrade& plano, std::string_view campo) {
    for (size_t i = 0; i < plano.size(); ++i) {
        if (plano[i].campo == campo) return static_cast<int>(i);
    }
    // -1 marks an absent field; colunaDe turns it into a null pointer.
    return -1;
}

void ajustaColunasPosCarga(PlanoGrade& plano, quotation::Proposta& p) {
    define(plano, "FLG_PRC_POR_ITEM", p.precoPorItemDoLote());

    const quotation::Julgamento j = p.julgamento();
    // Under price judgement VATOMED1 and PERC are hidden and PERC keeps whatever title it had;
    // discount or increase judgement shows both and retitles PERC.
    const bool porPreco = j == quotation::Julgamento::Preco;
    define(plano, "VAMED1", false);
    define(plano, "VATOMED1", !porPreco);
    define(plano, "PERC", !porPreco);
    if (!porPreco) {
        colunaDe(plano, "PERC")->titulo =
            j == quotation::Julgamento::Desconto ? "% Desconto" : "% Acréscimo";
    }
    precoDigitado(plano, porPreco);

    // The core ordered the items by lot exactly when the first item carried one.
    const bool porLote = p.cdsItens().active() && p.cdsItens().indexFieldNames() == "LOTE;ITEMORC";
    // The width is set only when the column is shown; hidden, it keeps its last value (0 as
    // created, or 100 left from an earlier lot-ordered quotation).
    define(plano, "LOTE", porLote);
    if (porLote) colunaDe(plano, "LOTE")->largura = 100;

    // An inactive or empty main table counts as no works contract, so BDI and social charges are
    // hidden.
    const bool obra = p.cdsPrincipal().active() && !p.cdsPrincipal().isEmpty() &&
                      p.cdsPrincipal().field("OBRA").asRawText() == "S";
    define(plano, "PERC_BDI", obra);
    define(plano, "PERC_ENCSOC", obra);

    // With discount judgement and lot grouping, PERC is first shown above and hidden here, and
    // VALOR becomes visible, editable and price-coloured.
    if (p.agrupamentoPorLote()) {
        define(plano, "PERC", false);
        precoDigitado(plano, true);
    }
}

}  // namespace pricing
