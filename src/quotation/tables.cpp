/*
 * Builds the quotation's table schemas as lists of FieldDef values, in the order written here.
 * Four local helpers shorten the common cases: sized strings, integers with an optional required
 * flag, floats with an optional display pattern, and any other plain type. schemaPrincipal calls
 * the three child builders and nests their schemas under the header's nested-field names, so each
 * call rebuilds the whole tree. schemaLotes stands alone and is not nested anywhere.
 */
#include "quotation/tables.h"

namespace quotation {

using dataset::Alignment;
using dataset::FieldDef;
using dataset::FieldType;

namespace {

// Displays of the amounts and quantities: at least two and at most five decimals for money,
// up to five for quantities, up to two for percentages; negatives get a leading minus.
constexpr const char* kMoney = "#,0.00###;-#,0.00###";
constexpr const char* kQuantity = "#,0.#####;-#,0.#####";
constexpr const char* kPercent = "#,0.##;-#,0.##";

// A sized text field. The size is the one limit the helper sets; alignment and display are left at
// their defaults unless the caller chains them.
FieldDef str(const char* name, int size) {
    return FieldDef::string(name, size);
}
// Only the four key fields of the lot-item table pass true here. Every other integer field is
// built optional.
FieldDef integer(const char* name, bool required = false) {
    return FieldDef::of(name, FieldType::Integer, required);
}
// Float fields get their display pattern here. Fields given no pattern, such as FATU_MINIMO, take
// the default argument.
FieldDef flt(const char* name, const char* display = "") {
    return FieldDef::of(name, FieldType::Float).withDisplay(display);
}
FieldDef of(const char* name, FieldType type) {
    return FieldDef::of(name, type);
}

}  // namespace

dataset::Schema schemaFornec() {
    // FATU_MINIMO is the one field in these schemas marked as currency. The flag is set on this
    // copy before it goes into the list, and it has no display pattern, unlike the money fields of
    // the items.
    FieldDef fatu = flt("FATU_MINIMO");
    fatu.currency = true;
    return {
        integer("CODIF"),
        str("NOME", 50),
        str("ENDERECO", 70),
        str("COMPL", 30),
        str("CEP", 10),
        str("CIDADE", 50),
        str("UF", 2),
        str("INSMF", 18),
        str("INEST", 20),
        str("BANCO", 3),
        str("AGENC", 10),
        str("CONTA", 15),
        str("TELEF", 20),
        str("FAX", 20),
        str("CONTATO", 50),
        str("EMAIL", 100),
        str("SITE", 100),
        str("VALIDADE_PROPOSTA", 50),
        str("PRAZO_ENTREGA", 50),
        str("CODICAO_ENTREGA", 50),
        str("PRAZO_PAG", 50),
        of("DTPREENCHE", FieldType::Date),
        of("HRPREENCHE", FieldType::Time),
        str("RESPREENCHE", 50),
        fatu,
        str("NUMERO", 20),
    };
}

// Only ITEM, ITEMORC and CADPRO are centred. The amount fields share the kMoney, kQuantity and
// kPercent patterns, while the two COTA fields spell out only the positive section of the quantity
// and money patterns.
dataset::Schema schemaItens() {
    return {
        integer("CODIF"),
        str("NUMORC", 10),
        integer("ITEM").withAlignment(Alignment::Center),
        integer("ITEMORC").withAlignment(Alignment::Center),
        str("CADPRO", 15).withAlignment(Alignment::Center),
        str("DESCRICAO", 1024),
        of("DESCRICAO_DETALHADA", FieldType::Memo),
        str("UNIDADE", 30),
        flt("QTD", kQuantity),
        flt("VALOR", kMoney),
        flt("TOTAL", kMoney),
        str("OBS", 255),
        str("OBS_ITEM", 1024),
        flt("VAMED1", kMoney),
        flt("VATOMED1", kMoney),
        flt("PERC", kPercent),
        str("LOTE", 500),
        flt("VATOLOTE", kMoney),
        str("ITEM_LC147", 1),
        str("FLG_MARCA", 16),
        flt("PERC_BDI", kPercent),
        flt("PERC_ENCSOC", kPercent),
        flt("COTA_QTD_FORNECIMENTO", "#,0.#####"),
        flt("COTA_VALOR_FORNECIMENTO", "#,0.00###"),
        str("FLG_PRC_POR_ITEM", 3),
    };
}

// The float patterns here are written out in full rather than through the shared constants, and
// they give only the positive section. CADPRO is 11 characters here, against 15 in the item table.
dataset::Schema schemaItensDoLote() {
    return {
        integer("NUMLIC", true),
        integer("SESSAO", true),
        integer("CODIF", true),
        integer("ITEMP", true),
        integer("ITEM"),
        str("CADPRO", 11),
        str("DISC1", 1024),
        str("UNID1", 5),
        flt("QUAN", "#,0.#####"),
        flt("VAUN", "#,0.00###"),
        flt("VATO", "#,0.00###"),
        str("MARCA", 50),
        flt("PERC", "#,0.##"),
        str("FLG_MARCA", 16),
        flt("COTA_QTD_FORNECIMENTO", "#,0.#####"),
        flt("COTA_VALOR_FORNECIMENTO", "#,0.00###"),
        of("DESCRICAO_DETALHADA", FieldType::Memo),
    };
}

// Each nested field gets a freshly built child schema. Its name is the matching string_view
// constant, converted to std::string.
dataset::Schema schemaPrincipal() {
    return {
        str("TITULO", 400),
        str("CNPJ", 18),
        str("NOME", 50),
        str("ENDERECO", 70),
        str("CONTATO", 50),
        str("AGRUPA_PRENDAL", 1),
        str("TIPO_JULGAMENTO", 30),
        FieldDef::nested(std::string(kDadosFornec), schemaFornec()),
        FieldDef::nested(std::string(kItensPrendal), schemaItens()),
        FieldDef::nested(std::string(kItensDoLote), schemaItensDoLote()),
        str("OBRA", 1),
        str("CHAMADAPUB", 1),
        str("LEI_12232_10", 1),
    };
}

// LOTE takes its width from kLoteKeySize, so this key column is exactly as wide as the lot key.
dataset::Schema schemaLotes() {
    return {
        str("LOTE", kLoteKeySize),
        flt("TOTAL", kMoney),
    };
}

}  // namespace quotation
