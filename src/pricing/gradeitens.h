#pragma once
// The item grid's column plan: which columns of the item table the grid `GridEmpenho` shows, with
// which titles, widths and colours, and which accept typing, for the quotation at hand. The window
// turns the plan into grid columns; the plan itself knows no widget, so every judgement kind, lot
// mode and works contract can be checked without a screen.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quotation/proposta.h"

namespace pricing {

// Colour of the price-entry columns (supply limits, percentage, unit price) and of the brand.
inline constexpr uint32_t kCorColunaPreco = 0xC0DCC0;
// Rows of reserved-quota items, and the legend swatch that explains them.
inline constexpr uint32_t kCorCotaReservada = 0xCCFFCC;

enum class CorColuna {
    Grade,    // the grid's own colour (striped rows)
    Preco,    // kCorColunaPreco
    Janela,   // the system window colour: a price column nobody types in
};

enum class AlinhamentoTitulo { Esquerda, Centro, Direita };

struct ColunaItem {
    std::string campo;
    std::string titulo;  // UTF-8
    AlinhamentoTitulo alinhamento = AlinhamentoTitulo::Esquerda;
    int largura = 0;  // pixels; 0 is the width the grid derives from the field
    CorColuna cor = CorColuna::Grade;
    bool somenteLeitura = false;
    bool visivel = true;

    bool operator==(const ColunaItem&) const = default;
};

using PlanoGrade = std::vector<ColunaItem>;

// The eighteen columns as the window creates them: the design-time columns with the read-only
// flags of the creation-time set-up (identity, quantity, estimates, total and the entity's
// observation read-only; percentage, unit price and brand editable).
PlanoGrade colunasGradeItens();

// Index of the first column bound to `campo` (exact name, case included), or -1.
int indiceColuna(const PlanoGrade& plano, std::string_view campo);

// The column steps of the post-load set-up, from the state the open quotation left in the core:
// the per-item flag with per-item lot pricing, the columns of the judgement kind, the lot column
// when the items are ordered by lot, the works-contract columns, and the unit price that lot
// grouping always asks for. Every step sets its columns outright, so nothing of the previous
// quotation carries over (except the percentage title under price judgement, where it is hidden).
void ajustaColunasPosCarga(PlanoGrade& plano, quotation::Proposta& p);

}  // namespace pricing
