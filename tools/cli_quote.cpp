// prendal-cli quote load|confirm|export|import|recover: opens a quotation file through the
// program's own core (every rule, the lot list and lot totals, the post-load state) and prints
// what the program would show, or confirms it as the window's "&Confirmar" does; export and
// import take the spreadsheet round trip (cli_planilha.cpp); recover lists what the recovery
// journal holds.

#include <cstdio>
#include <string>

#include "cli.h"
#include "cli_planilha.h"
#include "console.h"
#include "datapacket/dump.h"
#include "quotation/proposta.h"
#include "quotation/tables.h"
#include "recovery/journal.h"

namespace {

const char* kUsage =
    "  quote load ARQUIVO\n"
    "      Abre a cotação como o programa a abre (regras de preço, lotes, totais) e mostra em\n"
    "      JSON o cabeçalho, o fornecedor, os itens na ordem da grade, os itens dos lotes, a\n"
    "      lista de lotes e o estado (julgamento, lotes, fornecedor, total).\n"
    "  quote confirm ARQUIVO\n"
    "      Confirma a cotação como o botão Confirmar: data e hora do preenchimento, conferência\n"
    "      dos lotes e dos campos obrigatórios, arquivo de retorno gravado com segurança e lido\n"
    "      de volta. Não pergunta nada: onde o programa perguntaria, mostra a pergunta, não\n"
    "      grava e termina com erro. Em caso de sucesso mostra o caminho do arquivo de retorno.\n"
    "  quote export ARQUIVO PLANILHA\n"
    "      Grava os itens da cotação na planilha .xlsx PLANILHA, com as colunas a preencher\n"
    "      (preço ou percentual, marca) destravadas.\n"
    "  quote import ARQUIVO PLANILHA [--out RETORNO]\n"
    "      Lê os preços da planilha (.xlsx, .ods ou .csv), aplica-os pelas regras do programa,\n"
    "      mostra o que muda e confirma a cotação como quote confirm; com --out o arquivo de\n"
    "      retorno é gravado em RETORNO e o arquivo da cotação fica como está. Se alguma linha\n"
    "      não puder ser importada, ou onde o programa perguntaria, não grava nada e termina\n"
    "      com erro.\n"
    "  quote recover ARQUIVO\n"
    "      Mostra o que o registro de recuperação guarda para a cotação: as alterações ainda\n"
    "      não confirmadas, com data e hora, e se o arquivo mudou desde então. Não aplica nem\n"
    "      apaga nada.";

// The "rows" array of a packet dump of `store`: values typed exactly as `packet dump` types them.
std::string rowsJson(const dataset::RowStore& store) {
    const std::string json = datapacket::dumpJson(store, datapacket::Form::Binary);
    const std::string key = "\"rows\": ";
    const size_t start = json.find(key) + key.size();
    const size_t end = json.rfind(']');
    return json.substr(start, end - start + 1);
}

// The visible rows of `t` in its current order, with the fields `keep` selects.
template <typename Keep>
std::string viewJson(dataset::Table& t, Keep keep) {
    const dataset::Layout& layout = t.layout();
    dataset::Schema fields;
    std::vector<int> source;
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        if (!keep(layout.fields[i])) continue;
        fields.push_back(layout.fields[i]);
        source.push_back(static_cast<int>(i));
    }
    dataset::RowStore store(dataset::Layout::make(std::move(fields)));
    for (int r = 0, n = t.recordCount(); r < n; ++r) {
        auto values = store.newValues();
        for (size_t i = 0; i < source.size(); ++i)
            values[i] = t.valueAt(r, source[i]);
        store.appendRaw(std::move(values));
    }
    return rowsJson(store);
}

std::string viewJson(dataset::Table& t) {
    return viewJson(t, [](const dataset::FieldDef&) { return true; });
}

const char* judgementName(quotation::Julgamento j) {
    switch (j) {
        case quotation::Julgamento::Desconto:
            return "discount";
        case quotation::Julgamento::Acrescimo:
            return "surcharge";
        case quotation::Julgamento::Preco:
            break;
    }
    return "price";
}

int load(const std::string& path) {
    cli::Core core;
    quotation::Proposta& p = core.p;
    if (!p.abreArquivo(path)) return 1;

    std::string header = viewJson(p.cdsPrincipal(), [](const dataset::FieldDef& f) {
        return f.type != dataset::FieldType::Nested;
    });
    // One header row: the object inside the array.
    header = header.substr(header.find('{'), header.rfind('}') - header.find('{') + 1);

    // Every lot item, in the order the load leaves them, whatever lot the filter shows.
    dataset::Table lotItems;
    lotItems.cloneCursor(p.cdsItensDoLote(), true);
    lotItems.setFiltered(false);

    std::string out = "{\"header\": " + header;
    out += ",\n\"supplier\": " + viewJson(p.cdsFornec());
    out += ",\n\"items\": " + viewJson(p.cdsItens());
    out += ",\n\"lotItems\": " + viewJson(lotItems);
    out += ",\n\"lots\": " + viewJson(p.cdsLotes());
    out += ",\n\"state\": {\"judgement\": \"";
    out += judgementName(p.julgamento());
    out += "\", \"perItemLotPricing\": ";
    out += p.precoPorItemDoLote() ? "true" : "false";
    out += ", \"lotGrouping\": ";
    out += p.agrupamentoPorLote() ? "true" : "false";
    out += ", \"knownSupplier\": ";
    out += p.fornecedorConhecido() ? "true" : "false";
    out += ", \"total\": \"" + p.total() + "\"}}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// Nobody can answer the lot question here: it is printed, answered No, and nothing is written.
int confirm(const std::string& path) {
    cli::Core core(cli::ConsoleDialogs::Answers::No);
    if (!core.p.abreArquivo(path) || !core.p.confirma()) return 1;
    std::printf("%s\n", core.p.caminho().c_str());
    return 0;
}

// What the program would offer to recover for this file, for support.
int recover(const std::string& path) {
    const std::string folder = recovery::journalFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "Não foi possível saber a pasta dos registros de recuperação.\n");
        return 1;
    }
    recovery::LocalDisk disk;
    std::string text;
    const bool found = recovery::descreveDiario(disk, folder, path, text);
    std::fprintf(found ? stdout : stderr, "%s\n", text.c_str());
    return found ? 0 : 1;
}

int run(const cli::Args& args) {
    if (args.size() == 2 && args[0] == "load") return load(args[1]);
    if (args.size() == 2 && args[0] == "confirm") return confirm(args[1]);
    if (args.size() == 3 && args[0] == "export") return cli::exportaPlanilha(args[1], args[2]);
    if (args.size() == 3 && args[0] == "import") return cli::importaPlanilha(args[1], args[2], "");
    if (args.size() == 5 && args[0] == "import" && args[3] == "--out")
        return cli::importaPlanilha(args[1], args[2], args[4]);
    if (args.size() == 2 && args[0] == "recover") return recover(args[1]);
    std::fprintf(stderr, "Uso:\n%s\n", kUsage);
    return 1;
}

const bool registered = cli::registerCommand({"quote", kUsage, run});

}  // namespace
