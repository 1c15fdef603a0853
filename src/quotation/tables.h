#pragma once
// The quotation's tables, field by field: the header with its three nested tables (supplier,
// items, lot items) and the working lot list. The return file holds exactly the header schema
// below, in this order; a quotation file may hold more, fewer or reordered fields, and the loader
// matches them by name.

#include <string_view>

#include "dataset/schema.h"

namespace quotation {

// Names of the header's nested fields, as the return file writes them.
inline constexpr std::string_view kDadosFornec = "DADOSFORNEC";
inline constexpr std::string_view kItensPrendal = "ITENSPRENDAL";
inline constexpr std::string_view kItensDoLote = "ITENSDOLOTE";
// Older quotation files name the lot items so; the return file never does.
inline constexpr std::string_view kItensLote = "ITENSLOTE";

// Name of the maintained sum of VATO over the visible lot items.
inline constexpr std::string_view kTotalLote = "TOTAL_LOTE";
// Display of TOTAL_LOTE.
inline constexpr std::string_view kTotalLoteDisplay = "#,0.00";

// Characters of an item's LOTE that make its lot key.
inline constexpr int kLoteKeySize = 8;

// Supplier table `cdsFornec` (nested in DADOSFORNEC): 26 fields.
dataset::Schema schemaFornec();
// Item table `cdsItens` (nested in ITENSPRENDAL): 25 fields with their display formats.
dataset::Schema schemaItens();
// Lot-item table `cdsItensDoLote` (nested in ITENSDOLOTE): 17 fields; the first four
// (NUMLIC, SESSAO, CODIF, ITEMP) are required.
dataset::Schema schemaItensDoLote();
// Header table `cdsPrincipal`: 13 fields, three of them the nested tables above.
dataset::Schema schemaPrincipal();
// Lot list `cdsLotes`: LOTE (8 characters, the lot key) and TOTAL. Never written to a file.
dataset::Schema schemaLotes();

}  // namespace quotation
