#pragma once
// The columns of the exported sheets, which the import reads back by their titles. The items sheet
// has the columns the item grid shows for the quotation at hand (its column plan after the
// post-load set-up), in the grid's order and with its titles; the columns the supplier types in
// the grid are the ones to fill. The lot-items sheet, for lots priced item by item, has the lot
// window's columns, each lot item under the item of its lot.

#include <string>
#include <string_view>
#include <vector>

#include "quotation/proposta.h"

namespace planilha {

inline constexpr std::string_view kFolhaItens = "Itens";
inline constexpr std::string_view kFolhaItensDoLote = "Itens dos Lotes";
// The items sheet marks the reserved-quota items in a column of its own, as the grid's legend
// does by colour.
inline constexpr std::string_view kTituloCota = "Cota Reservada LC 147";
// The lot-items sheet: the item of the lot (its "Item" in the grid), the lot's description, and
// the lot item's own number.
inline constexpr std::string_view kTituloItem = "Item";
inline constexpr std::string_view kTituloLote = "Lote";
inline constexpr std::string_view kTituloItemDoLote = "Item do Lote";

enum class TipoColuna { Texto, Inteiro, Quantidade, Valor, Percentual };

struct ColunaPlanilha {
    std::string campo;   // field of the sheet's table (items or lot items); "" for the quota mark
    std::string titulo;  // UTF-8
    TipoColuna tipo = TipoColuna::Texto;
    bool preenche = false;  // the supplier fills it: unlocked and coloured, read back by the import
    bool doItem = false;    // lot-items sheet: a field of the item of the lot, not of the lot item
    double largura = 12;    // characters

    bool operator==(const ColunaPlanilha&) const = default;
};

// The fields the supplier may fill in the items sheet, in the order a person types them in a row.
bool campoDePreenchimento(std::string_view campo);

// The items sheet of the open quotation `p`.
std::vector<ColunaPlanilha> colunasItens(quotation::Proposta& p);
// The lot-items sheet.
std::vector<ColunaPlanilha> colunasItensDoLote();

// Titles of the columns to fill that other quotations have (another judgement kind, no works
// contract...), so that the import can say such a column is not taken here.
std::vector<std::string> titulosDePreenchimento();

}  // namespace planilha
