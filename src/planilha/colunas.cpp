/*
 * Builds ColunaPlanilha lists for the items and lot grids. Each column's kind comes from its field
 * name, its width from the grid's pixels or else from the kind, and its fill flag from a short
 * list of fields. colunasItens follows the item grid plan as adjusted for the loaded Proposta,
 * while colunasItensDoLote is a fixed list.
 */
#include "planilha/colunas.h"

#include <algorithm>

#include "pricing/gradeitens.h"

namespace planilha {

namespace {

// Exact, case-sensitive match; any unlisted field, the empty one included, is Texto.
TipoColuna tipoDe(std::string_view campo) {
    static constexpr std::pair<std::string_view, TipoColuna> kTipos[] = {
        {"ITEMORC", TipoColuna::Inteiro},
        {"ITEM", TipoColuna::Inteiro},
        {"QTD", TipoColuna::Quantidade},
        {"QUAN", TipoColuna::Quantidade},
        {"COTA_QTD_FORNECIMENTO", TipoColuna::Quantidade},
        {"VALOR", TipoColuna::Valor},
        {"TOTAL", TipoColuna::Valor},
        {"VAMED1", TipoColuna::Valor},
        {"VATOMED1", TipoColuna::Valor},
        {"VATOLOTE", TipoColuna::Valor},
        {"VAUN", TipoColuna::Valor},
        {"VATO", TipoColuna::Valor},
        {"COTA_VALOR_FORNECIMENTO", TipoColuna::Valor},
        {"PERC", TipoColuna::Percentual},
        {"PERC_BDI", TipoColuna::Percentual},
        {"PERC_ENCSOC", TipoColuna::Percentual},
    };
    for (const auto& [nome, tipo] : kTipos) {
        if (nome == campo) return tipo;
    }
    return TipoColuna::Texto;
}

// The grid's width in pixels (its font is about seven pixels a character), or one that fits the
// kind of value.
double largura(int pixels, TipoColuna tipo, std::string_view titulo) {
    // 70 pixels gives 70 / 7 + 1 = 11.
    if (pixels > 0) return pixels / 7.0 + 1;
    switch (tipo) {
        case TipoColuna::Inteiro:
            return 8;
        case TipoColuna::Quantidade:
        case TipoColuna::Percentual:
            // A 20-character title gives 18; shorter titles keep the floor of 12.
            return std::max<double>(12, static_cast<double>(titulo.size()) * 0.9);
        case TipoColuna::Valor:
            return 16;
        case TipoColuna::Texto:
            break;
    }
    return 14;
}

ColunaPlanilha coluna(std::string campo, std::string titulo, int pixels, bool preenche,
                      bool doItem = false) {
    ColunaPlanilha c;
    // The kind is set first because the width depends on it, and both are computed before campo
    // and titulo are moved from.
    c.tipo = tipoDe(campo);
    c.largura = largura(pixels, c.tipo, titulo);
    c.campo = std::move(campo);
    c.titulo = std::move(titulo);
    c.preenche = preenche;
    c.doItem = doItem;
    return c;
}

}  // namespace

bool campoDePreenchimento(std::string_view campo) {
    return campo == "PERC" || campo == "VALOR" || campo == "OBS" || campo == "PERC_BDI" ||
           campo == "PERC_ENCSOC";
}

std::vector<ColunaPlanilha> colunasItens(quotation::Proposta& p) {
    pricing::PlanoGrade plano = pricing::colunasGradeItens();
    pricing::ajustaColunasPosCarga(plano, p);
    std::vector<ColunaPlanilha> out;
    for (const pricing::ColunaItem& c : plano) {
        // Hidden columns of the adjusted plan are left out entirely.
        if (!c.visivel) continue;
        // What else the grid lets a person type (the per-item flag) is the entity's, and stays so.
        const bool preenche = !c.somenteLeitura && campoDePreenchimento(c.campo);
        out.push_back(coluna(c.campo, c.titulo, c.largura, preenche));
    }
    // This column has no field, so its kind is Texto and, with no pixels, its width 14.
    if (p.temCotaReservada()) out.push_back(coluna("", std::string(kTituloCota), 0, false));
    return out;
}

std::vector<ColunaPlanilha> colunasItensDoLote() {
    // Only VAUN and MARCA are fillable here, and only the first two columns set doItem.
    return {
        coluna("ITEMORC", std::string(kTituloItem), 0, false, true),
        coluna("DESCRICAO", std::string(kTituloLote), 250, false, true),
        coluna("ITEM", std::string(kTituloItemDoLote), 0, false),
        coluna("CADPRO", "Código", 70, false),
        coluna("DISC1", "Descrição do Produto/Serviço", 280, false),
        coluna("UNID1", "Unidade", 50, false),
        coluna("QUAN", "Quantidade", 63, false),
        coluna("VAUN", "Valor Unitário", 76, true),
        coluna("VATO", "Valor Total", 86, false),
        coluna("MARCA", "Marca / Modelo", 221, true),
    };
}

// "Valor Unitário" and "Marca / Modelo" match the fillable titles of colunasItensDoLote.
std::vector<std::string> titulosDePreenchimento() {
    return {"Valor Unitário", "% Desconto", "% Acréscimo",
            "Marca / Modelo", "% BDI",      "% Encargos Sociais"};
}

}  // namespace planilha
