#pragma once
// Quotations of each judgement kind and lot mode for the spreadsheet tests, and the exported
// workbook turned into the three forms a supplier sends back (.xlsx, .ods, .csv) with some cells
// filled as a person fills them.

#include <map>
#include <string>
#include <vector>

#include "arquivos.h"
#include "planilha/planilha.h"
#include "testkit.h"

namespace planilhas {

enum class Caso { Preco, Desconto, Acrescimo, Agrupado, PorItem, Obra, Cota };

// Opens in `c` a quotation of `caso`, ready to confirm: items 1 to 3 (code "000<n>", QTD 2, 3
// and 1, estimate 100 each); grouped by lot "LOTE 01"/"LOTE 02"; per item: item 1 stands for a
// lot of two lot items (QUAN 2 and 1); works contract; item 3 a reserved-quota copy of item 1.
// `flgMarca` is the brand flag of every item and lot item.
void abre(testkit::Core& c, testkit::TempDir& dir, Caso caso, const char* flgMarca = "");
// The lot of item 1 priced item by item: two lot items (QUAN 2 and 1), products "101" and "102".
void loteDoItem1(testkit::QuoteBuilder& b, const char* flgMarca = "");

// One cell a test fills: in the items sheet (itemDoLote 0) or the lot-items sheet, the column
// of `campo`, in the row of the item.
struct Preenchimento {
    int item;
    int itemDoLote;
    std::string campo;
    arquivos::Valor valor;
};

enum class Forma { Xlsx, Ods, CsvPontoEVirgula, CsvVirgula };

// The workbook exported from `p` with `cells` filled, in `forma`. A .csv holds one sheet: the
// result has one file per sheet that has a filled cell (items first); the others hold one file.
std::vector<std::string> preenchida(quotation::Proposta& p, Forma forma,
                                    const std::vector<Preenchimento>& cells);

// The A1 reference of the cell of `campo` in the row of the item in the exported workbook
// `xlsx`; empty when the sheet has no such row or column.
std::string referencia(quotation::Proposta& p, const std::string& xlsx, int item, int itemDoLote,
                       const std::string& campo);

}  // namespace planilhas
