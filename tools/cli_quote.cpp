// prendal-cli quote load|confirm: opens a quotation file through the program's own core (every
// rule, the lot list and lot totals, the post-load state) and prints what the program would show,
// or confirms it as the window's "&Confirmar" does.

#include <cstdio>
#include <string>

#include "cli.h"
#include "console.h"
#include "datapacket/dump.h"
#include "quotation/proposta.h"
#include "quotation/tables.h"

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
    "      grava e termina com erro. Em caso de sucesso mostra o caminho do arquivo de retorno.";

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

int run(const cli::Args& args) {
    if (args.size() == 2 && args[0] == "load") return load(args[1]);
    if (args.size() == 2 && args[0] == "confirm") return confirm(args[1]);
    std::fprintf(stderr, "Uso:\n%s\n", kUsage);
    return 1;
}

const bool registered = cli::registerCommand({"quote", kUsage, run});

}  // namespace
