// Writes quotation-shaped packets, in both forms, into the folder given: the seeds of
// fuzz_quotation_open. Each one takes the loader down another path: price, discount and
// surcharge judgements, lot grouping, per-item lot prices, reserved quota, the supplier names
// and lot-item table name that entities use, items without prices.

#include <cstdio>
#include <fstream>
#include <string>

#include "datapacket/datapacket.h"
#include "dataset/table.h"
#include "quotation/tables.h"

namespace {

// One packet to write: judgement goes into TIPO_JULGAMENTO; lots adds lot names and totals to the
// items; lotItems fills the lot-item table and sets FLG_PRC_POR_ITEM; quota makes item 3 repeat
// product P1 and marks it ITEM_LC147; entityNames renames the lot-item table and five supplier
// columns.
struct Seed {
    const char* name;
    const char* judgement;
    bool lots;
    bool lotItems;
    bool quota;
    bool entityNames;
};

// Appends item n (1 to 3). Only odd items get VALOR and TOTAL, so item 2 has no price; for n = 3,
// QTD is 4.5, VALOR 6.75 and TOTAL 2.25·3·3·1.5 = 30.375. ITEMORC runs backwards: 9, 8, 7.
void item(dataset::Table& t, int n, const Seed& s) {
    t.append();
    t.field("CODIF").setInteger(7);
    t.field("NUMORC").setString("12/2026");
    t.field("ITEM").setInteger(n);
    t.field("ITEMORC").setInteger(10 - n);
    // With quota, item 3 takes the same product code as item 1.
    t.field("CADPRO").setString(n == 3 && s.quota ? "P1" : "P" + std::to_string(n));
    t.field("DESCRICAO").setString("Caneta esferográfica " + std::to_string(n));
    t.field("UNIDADE").setString("UN");
    t.field("QTD").setFloat(n * 1.5);
    if (n % 2) t.field("VALOR").setFloat(2.25 * n);
    if (n % 2) t.field("TOTAL").setFloat(2.25 * n * n * 1.5);
    t.field("VAMED1").setFloat(3.1);
    t.field("VATOMED1").setFloat(3.1 * n * 1.5);
    if (s.lots) {
        // Items 1 and 2 share "LOTE 0001 A" with lot total 40; item 3 alone is "LOTE 0002" with
        // 30.
        t.field("LOTE").setString(n < 3 ? "LOTE 0001 A" : "LOTE 0002");
        t.field("VATOLOTE").setFloat(n < 3 ? 40 : 30);
    }
    if (n == 3 && s.quota) t.field("ITEM_LC147").setString("S");
    t.field("FLG_MARCA").setString(n == 1 ? "Obrigatório" : "Alertar");
    t.field("COTA_QTD_FORNECIMENTO").setFloat(n);
    t.field("FLG_PRC_POR_ITEM").setString(s.lotItems ? "Sim" : "Não");
    t.post();
}

// Renames the schema first, because the rows below must be appended under the names the schema
// then holds.
void write(const std::string& folder, const Seed& s) {
    dataset::Schema schema = quotation::schemaPrincipal();
    for (auto& f : schema) {
        // The lot-item table is renamed here; the loop over children below runs only for the
        // supplier table.
        if (s.entityNames && f.name == quotation::kItensDoLote)
            f.name = std::string(quotation::kItensLote);
        if (!s.entityNames || f.name != quotation::kDadosFornec) continue;
        for (auto& c : f.children) {
            if (c.name == "CODICAO_ENTREGA") c.name = "CONDICAO_ENTREGA";
            if (c.name == "PRAZO_PAG") c.name = "CONDICAO_PAGTO";
            if (c.name == "DTPREENCHE") c.name = "DATA_PREENCHIMENTO";
            if (c.name == "HRPREENCHE") c.name = "HORA_PREENCHIMENTO";
            if (c.name == "RESPREENCHE") c.name = "RESPONSAVEL";
        }
    }
    dataset::Table t;
    t.createDataSet(schema);
    t.append();
    t.field("TITULO").setString("Aquisição de material de expediente");
    t.field("NOME").setString("Prefeitura Municipal");
    t.field("TIPO_JULGAMENTO").setString(s.judgement);
    t.field("OBRA").setString("S");
    // The supplier's CODIF 7 matches the CODIF written on every item and lot-item row.
    dataset::Table& f = t.field(quotation::kDadosFornec).nested();
    f.append();
    f.field("CODIF").setInteger(7);
    f.field("NOME").setString("ACME LTDA");
    f.field("INSMF").setString("11.222.333/0001-81");
    f.field("VALIDADE_PROPOSTA").setString("60 DIAS");
    // Picks whichever column name the rename above left in the schema.
    f.field(s.entityNames ? "RESPONSAVEL" : "RESPREENCHE").setString("MARIA");
    f.field(s.entityNames ? "DATA_PREENCHIMENTO" : "DTPREENCHE").setDate(45000);
    f.post();
    dataset::Table& items = t.field(quotation::kItensPrendal).nested();
    for (int n = 1; n <= 3; ++n)
        item(items, n, s);
    if (s.lotItems) {
        dataset::Table& li =
            t.field(s.entityNames ? quotation::kItensLote : quotation::kItensDoLote).nested();
        // Rows 1–2 belong to item 1 and rows 3–4 to item 2; ITEM counts down from 4, and row 2 is
        // left without VAUN.
        for (int n = 1; n <= 4; ++n) {
            li.append();
            li.field("NUMLIC").setInteger(1);
            li.field("SESSAO").setInteger(1);
            li.field("CODIF").setInteger(7);
            li.field("ITEMP").setInteger(n <= 2 ? 1 : 2);
            li.field("ITEM").setInteger(5 - n);
            li.field("QUAN").setFloat(n);
            if (n != 2) li.field("VAUN").setFloat(1.5);
            li.field("FLG_MARCA").setString("Perguntar");
            li.post();
        }
    }
    t.post();
    // Each seed is written twice, as name.cds and name.xml, so both packet forms get the same
    // content.
    for (const auto form : {datapacket::Form::Binary, datapacket::Form::Xml}) {
        const std::string bytes = datapacket::write(t.store(), form);
        const std::string path =
            folder + "/" + s.name + (form == datapacket::Form::Xml ? ".xml" : ".cds");
        // trunc lets a second run overwrite the seeds of the first.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

}  // namespace

// Takes exactly one argument, the target folder, and returns 1 without writing anything otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Uso: make_quotation_seeds PASTA\n");
        return 1;
    }
    // Every judgement text appears once, and each flag is on in some seeds and off in others.
    const Seed seeds[] = {
        {"preco-por-item-do-lote", "Menor Preço Por Item", false, true, false, false},
        {"desconto-lotes", "Maior Desconto", true, false, true, false},
        {"acrescimo", "Menor Acrescimo", false, false, false, true},
        {"preco-lotes-cota", "Menor Preço Por Lote", true, false, true, true},
    };
    for (const Seed& s : seeds)
        write(argv[1], s);
    return 0;
}
