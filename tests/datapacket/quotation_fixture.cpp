/*
 * Builds a quotation table in memory for the packet tests: one header row whose string fields sit
 * around three nested tables, supplier, items and lot items. The supplier table gets one row, and
 * the item and lot-item tables get as many rows as the arguments ask for, with values derived from
 * the row number. The values include Windows-1252 bytes, XML-special characters, CR LF and tab in
 * memo text, a backslash, empty text, doubles that need 17 digits, and very large and very small
 * exponents. Each nested table is filled through the header's values before the header row itself
 * is appended.
 */
#include "quotation_fixture.h"

#include <string>

namespace packettest {

using dataset::FieldDef;
using dataset::FieldType;
using dataset::Value;

namespace {

// Fields are optional unless required is passed as true, as lotItemFields does for its first four
// fields.
FieldDef integer(const char* name, bool required = false) {
    return FieldDef::of(name, FieldType::Integer, required);
}
FieldDef real(const char* name) {
    return FieldDef::of(name, FieldType::Float);
}

// The code below fills this schema by position: 0 CODIF, 1 NOME, 6 UF, 7 INSMF, 17
// VALIDADE_PROPOSTA, 21 DTPREENCHE, 22 HRPREENCHE, 23 RESPREENCHE, 24 FATU_MINIMO.
dataset::Schema supplierFields() {
    return {integer("CODIF"),
            FieldDef::string("NOME", 50),
            FieldDef::string("ENDERECO", 70),
            FieldDef::string("COMPL", 30),
            FieldDef::string("CEP", 10),
            FieldDef::string("CIDADE", 50),
            FieldDef::string("UF", 2),
            FieldDef::string("INSMF", 18),
            FieldDef::string("INEST", 20),
            FieldDef::string("BANCO", 3),
            FieldDef::string("AGENC", 10),
            FieldDef::string("CONTA", 15),
            FieldDef::string("TELEF", 20),
            FieldDef::string("FAX", 20),
            FieldDef::string("CONTATO", 50),
            FieldDef::string("EMAIL", 100),
            FieldDef::string("SITE", 100),
            FieldDef::string("VALIDADE_PROPOSTA", 50),
            FieldDef::string("PRAZO_ENTREGA", 50),
            FieldDef::string("CODICAO_ENTREGA", 50),
            FieldDef::string("PRAZO_PAG", 50),
            FieldDef::of("DTPREENCHE", FieldType::Date),
            FieldDef::of("HRPREENCHE", FieldType::Time),
            FieldDef::string("RESPREENCHE", 50),
            real("FATU_MINIMO"),
            FieldDef::string("NUMERO", 20)};
}

// The item loop fills this schema by position, so inserting or reordering a field here shifts
// which field each v[n] lands in.
dataset::Schema itemFields() {
    return {integer("CODIF"),
            FieldDef::string("NUMORC", 10),
            integer("ITEM"),
            integer("ITEMORC"),
            FieldDef::string("CADPRO", 15),
            FieldDef::string("DESCRICAO", 1024),
            FieldDef::of("DESCRICAO_DETALHADA", FieldType::Memo),
            FieldDef::string("UNIDADE", 30),
            real("QTD"),
            real("VALOR"),
            real("TOTAL"),
            FieldDef::string("OBS", 255),
            FieldDef::string("OBS_ITEM", 1024),
            real("VAMED1"),
            real("VATOMED1"),
            real("PERC"),
            FieldDef::string("LOTE", 500),
            real("VATOLOTE"),
            FieldDef::string("ITEM_LC147", 1),
            FieldDef::string("FLG_MARCA", 16),
            real("PERC_BDI"),
            real("PERC_ENCSOC"),
            real("COTA_QTD_FORNECIMENTO"),
            real("COTA_VALOR_FORNECIMENTO"),
            FieldDef::string("FLG_PRC_POR_ITEM", 3)};
}

// NUMLIC, SESSAO, CODIF and ITEMP are created required, so every lot row the loop builds sets all
// four.
dataset::Schema lotItemFields() {
    return {integer("NUMLIC", true),
            integer("SESSAO", true),
            integer("CODIF", true),
            integer("ITEMP", true),
            integer("ITEM"),
            FieldDef::string("CADPRO", 11),
            FieldDef::string("DISC1", 1024),
            FieldDef::string("UNID1", 5),
            real("QUAN"),
            real("VAUN"),
            real("VATO"),
            FieldDef::string("MARCA", 50),
            real("PERC"),
            FieldDef::string("FLG_MARCA", 16),
            real("COTA_QTD_FORNECIMENTO"),
            real("COTA_VALOR_FORNECIMENTO"),
            FieldDef::of("DESCRICAO_DETALHADA", FieldType::Memo)};
}

// Windows-1252 text, as the tables keep it.
const char* kAtualizacao = "Atualiza\xE7\xE3o";

}  // namespace

std::shared_ptr<dataset::RowStore> quotation(int items, int lotItems) {
    dataset::Schema header = {FieldDef::string("TITULO", 400),
                              FieldDef::string("CNPJ", 18),
                              FieldDef::string("NOME", 50),
                              FieldDef::string("ENDERECO", 70),
                              FieldDef::string("CONTATO", 50),
                              FieldDef::string("AGRUPA_PRENDAL", 1),
                              FieldDef::string("TIPO_JULGAMENTO", 30),
                              FieldDef::nested("DADOSFORNEC", supplierFields()),
                              FieldDef::nested("ITENSPRENDAL", itemFields()),
                              FieldDef::nested("ITENSDOLOTE", lotItemFields()),
                              FieldDef::string("OBRA", 1),
                              FieldDef::string("CHAMADAPUB", 1),
                              FieldDef::string("LEI_12232_10", 1)};
    // The layout follows the header list, so h[n] below is the nth entry: 7, 8 and 9 are the
    // nested DADOSFORNEC, ITENSPRENDAL and ITENSDOLOTE.
    auto rows = std::make_shared<dataset::RowStore>(dataset::Layout::make(header));
    auto h = rows->newValues();
    // The title mixes an ampersand, double quotes and angle brackets with accented bytes in a
    // single value.
    h[0] = Value::text(std::string("Preg\xE3o 12/2024 - ") + kAtualizacao +
                       " de equipamentos & \"acess\xF3rios\" <diversos>");
    h[1] = Value::text("12.345.678/0001-95");
    h[2] = Value::text("Prefeitura Municipal de S\xE3o Jos\xE9");
    h[3] = Value::text("Rua Tr\xEAs, 100");
    h[4] = Value::text("");  // empty, not null
    h[6] = Value::text("Menor pre\xE7o por item");
    h[10] = Value::text("N");

    // The nested store is reached through the header's own value, so the rows added here travel
    // with h when it is appended.
    dataset::RowStore& supplier = *h[7].asNested();
    auto s = supplier.newValues();
    s[0] = Value::integer(0);
    s[1] = Value::text("Com\xE9rcio de Materiais Ltda");
    s[6] = Value::text("SC");
    s[7] = Value::text("98.765.432/0001-10");
    s[17] = Value::text("60 dias");
    s[21] = Value::date(45292);                                   // 2024-01-01
    // Milliseconds since midnight: ((14 * 60 + 30) * 60 + 5) * 1000 + 250 = 52205250.
    s[22] = Value::time(((14 * 60 + 30) * 60 + 5) * 1000 + 250);  // 14:30:05.250
    s[23] = Value::text("Jo\xE3o da Silva");
    s[24] = Value::floating(1500.75);
    supplier.appendRaw(std::move(s));

    dataset::RowStore& itemRows = *h[8].asNested();
    // Items are numbered from 1, and the same number is used for ITEM and ITEMORC.
    for (int i = 1; i <= items; ++i) {
        auto v = itemRows.newValues();
        v[0] = Value::integer(0);
        v[1] = Value::text("000123/24");
        v[2] = Value::integer(i);
        v[3] = Value::integer(i);
        v[4] = Value::text(std::to_string(100000 + i));
        v[5] = Value::text(
            "Caneta esferogr\xE1"
            "fica azul, corpo transparente, item " +
            std::to_string(i));
        // Only odd items get the memo, so item 2 leaves DESCRICAO_DETALHADA as newValues returned
        // it.
        if (i % 2) {
            v[6] = Value::text(std::string(kAtualizacao) + " do cat\xE1logo:\r\nlinha 2\tcom " +
                               "tabula\xE7\xE3o e barra \\ final");
        }
        v[7] = Value::text("UN");
        // For i = 2: QTD is 21, VALOR is 2 * 0.1 and TOTAL is 10.5 * 2 * 2 * 0.1, so the products
        // are left with their floating-point rounding.
        v[8] = Value::floating(10.5 * i);
        v[9] = Value::floating(i * 0.1);  // 0.30000000000000004 for i = 3
        v[10] = Value::floating(10.5 * i * i * 0.1);
        v[13] = Value::floating(2.75);
        v[14] = Value::floating(2.75 * 10.5 * i);
        // LOTE is empty text when i is a multiple of 3: items 1 and 2 get the lot name, item 3
        // gets "".
        v[16] = Value::text(i % 3 ? "LOTE 001 Materiais de escrit\xF3rio" : "");
        v[18] = Value::text("N");
        v[19] = Value::text("Obrigat\xF3rio");
        v[24] = Value::text("Sim");
        itemRows.appendRaw(std::move(v));
    }

    dataset::RowStore& lotRows = *h[9].asNested();
    for (int i = 1; i <= lotItems; ++i) {
        auto v = lotRows.newValues();
        v[0] = Value::integer(77);
        v[1] = Value::integer(1);
        v[2] = Value::integer(0);
        // ITEMP cycles through 1..items, e.g. with 3 items lot row 4 gives (3 % 3) + 1 = 1; with 0
        // items the divisor is 1, so every ITEMP is 1 and there is no modulo by zero.
        v[3] = Value::integer((i - 1) % (items > 0 ? items : 1) + 1);
        v[4] = Value::integer(i);
        v[5] = Value::text("A" + std::to_string(i));
        v[6] = Value::text("Sub-item " + std::to_string(i) + " \xE0 vista");
        v[7] = Value::text("CX");
        v[8] = Value::floating(3);
        // For i = 2 this gives -2.5e-7 and 2e21, a very small and a very large exponent in the
        // same row.
        v[9] = Value::floating(-1.25e-7 * i);
        v[10] = Value::floating(1e21 * i);
        v[13] = Value::text("Alertar");
        // Only the first lot row carries a memo.
        if (i == 1) v[16] = Value::text(kAtualizacao);
        lotRows.appendRaw(std::move(v));
    }
    // The header row goes in last, after all three nested stores hold their rows.
    rows->appendRaw(std::move(h));
    return rows;
}

}  // namespace packettest
