// Importing a filled spreadsheet into a 20,000-item quotation against opening that quotation:
// the spreadsheet read (.xlsx and .ods as spreadsheet programs save them, and .csv), the plan
// tried through the rules on the quotation's rows with its preview, and Confirmar, all of it
// timed; the open is the whole open of the same file on a fresh core; the read is also timed
// alone. Each round opens once and reads and imports each form once, side by side, so that the
// machine's load weighs alike on all of them. Medians and ranges of the runs, by the clock and,
// beside, by the processor time of the whole process (on a shared machine the clock also holds
// the waits for a processor; with work on the other core, the processor time is the sum).

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "datapacket/datapacket.h"
#include "montagem/montagem.h"
#include "planilha/importa.h"
#include "planilha/planilha.h"
#include "quotation/proposta.h"
#include "quotation/tables.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kItens = 20000;

// The processor time of the whole process (every thread), in milliseconds.
double processador() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A span timed by the clock and by the processor.
struct Tempo {
    double relogio = 0, cpu = 0;
};

struct Cronometro {
    Clock::time_point t0 = Clock::now();
    double c0 = processador();
    Tempo agora() const {
        return {std::chrono::duration<double, std::milli>(Clock::now() - t0).count(),
                processador() - c0};
    }
};

class QuietDialogs : public quotation::Dialogs {
  public:
    void information(std::string_view) override {}
    void warning(std::string_view) override {}
    void error(std::string_view t) override {
        std::fprintf(stderr, "error: %.*s\n", static_cast<int>(t.size()), t.data());
    }
    bool askYesNo(std::string_view, bool) override { return true; }
    void focus(const quotation::FocusTarget&) override {}
};

struct Core {
    QuietDialogs dialogs;
    quotation::SystemClock clock;
    quotation::LocalFileSystem fs;
    quotation::Proposta p{dialogs, clock, fs};
    Core() { montagem::montaProposta(p); }
};

double preco(int i) {
    return 1.25 + (i % 13) * 0.37;
}

// A quotation of unit-price items, none priced yet, every brand asked for by an alert; with
// `porLote` > 0, the items are grouped in lots of that many (the lot total is the sum of its
// items' totals).
std::string cotacao(const std::filesystem::path& path, int porLote = 0) {
    dataset::Table t;
    t.createDataSet(quotation::schemaPrincipal());
    t.append();
    t.field("TITULO").setString("Registro de preços para aquisição de material de expediente");
    t.field("NOME").setString("Prefeitura Municipal");
    t.field("TIPO_JULGAMENTO").setString("Menor Preço Por Item");
    dataset::Table& f = t.field(quotation::kDadosFornec).nested();
    f.append();
    f.field("CODIF").setInteger(123);
    f.field("VALIDADE_PROPOSTA").setString("60 DIAS");
    f.field("RESPREENCHE").setString("MARIA DA SILVA");
    f.post();
    dataset::Table& it = t.field(quotation::kItensPrendal).nested();
    const std::string detail(200, 'd');
    for (int i = 0; i < kItens; ++i) {
        it.append();
        it.field("CODIF").setInteger(123);
        it.field("NUMORC").setString("0042/2026");
        it.field("ITEM").setInteger(i + 1);
        it.field("ITEMORC").setInteger(i + 1);
        it.field("CADPRO").setString("PRD" + std::to_string(100000 + i));
        it.field("DESCRICAO")
            .setString("Caneta esferográfica azul, corpo transparente, item " +
                       std::to_string(i + 1));
        it.field("DESCRICAO_DETALHADA").setString(detail);
        it.field("UNIDADE").setString("UNIDADE");
        it.field("QTD").setFloat(1 + (i % 7));
        it.field("VALOR").setFloat(0);
        it.field("TOTAL").setFloat(0);
        it.field("VAMED1").setFloat(preco(i) * 1.1);
        it.field("VATOMED1").setFloat(preco(i) * 1.1 * (1 + (i % 7)));
        it.field("FLG_MARCA").setString("Alertar");
        if (porLote > 0) it.field("LOTE").setString(std::to_string(i / porLote + 1));
        it.post();
    }
    t.post();
    const std::string bytes = datapacket::writeBinary(t.store());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<long>(bytes.size()));
    return path.string();
}

// The prices and brands of every item as a spreadsheet program saves the filled sheet: the
// columns of the export, the rows in reverse order (matched by item number, not by place).
std::string planilhaXlsx(const std::filesystem::path& path) {
    lxw_workbook* wb = workbook_new(path.string().c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Itens");
    const char* titulos[] = {"Item", "Código",         "Descrição",   "Unidade",
                             "Qtde", "Valor Unitário", "Valor Total", "Marca / Modelo"};
    for (int c = 0; c < 8; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), titulos[c], nullptr);
    for (int r = 1; r <= kItens; ++r) {
        const int i = kItens - r;
        const double qtd = 1 + (i % 7);
        worksheet_write_number(ws, lxw_row_t(r), 0, i + 1, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, ("PRD" + std::to_string(100000 + i)).c_str(),
                               nullptr);
        worksheet_write_string(
            ws, lxw_row_t(r), 2,
            ("Caneta esferográfica azul, corpo transparente, item " + std::to_string(i + 1))
                .c_str(),
            nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 3, "UNIDADE", nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 4, qtd, nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 5, preco(i), nullptr);
        const std::string formula =
            "=ROUND(E" + std::to_string(r + 1) + "*F" + std::to_string(r + 1) + ",5)";
        worksheet_write_formula_num(ws, lxw_row_t(r), 6, formula.c_str(), nullptr, qtd * preco(i));
        worksheet_write_string(ws, lxw_row_t(r), 7, (i % 2) ? "ACME" : "Marca Própria", nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) std::abort();
    return path.string();
}

std::string planilhaCsv(const std::filesystem::path& path) {
    std::string out = "Item;Código;Valor Unitário;Marca / Modelo\r\n";
    char linha[128];
    for (int i = kItens - 1; i >= 0; --i) {
        std::snprintf(linha, sizeof linha, "%d;PRD%d;%.2f;%s\r\n", i + 1, 100000 + i, preco(i),
                      (i % 2) ? "ACME" : "Marca Propria");
        std::string l = linha;
        std::replace(l.begin(), l.end(), '.', ',');
        out += l;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
    return path.string();
}

// The same sheet as LibreOffice saves it as .ods: typed cells with their shown text, the formula
// totals with their values, the rest of the sheet as one repeated empty row.
std::string planilhaOds(const std::filesystem::path& path) {
    std::string x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
        "office:version=\"1.3\"><office:body><office:spreadsheet><table:table "
        "table:name=\"Itens\"><table:table-column table:number-columns-repeated=\"8\"/>"
        "<table:table-row>";
    const auto texto = [&](const std::string& t) {
        x += "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">"
             "<text:p>" + t + "</text:p></table:table-cell>";
    };
    const auto numero = [&](double v, const char* formula = nullptr) {
        char n[64];
        std::snprintf(n, sizeof n, "%.15g", v);
        std::string shown = n;
        std::replace(shown.begin(), shown.end(), '.', ',');
        x += "<table:table-cell ";
        if (formula) x += std::string("table:formula=\"") + formula + "\" ";
        x += std::string("office:value-type=\"float\" office:value=\"") + n +
             "\" calcext:value-type=\"float\"><text:p>" + shown + "</text:p></table:table-cell>";
    };
    for (const char* t : {"Item", "Código", "Descrição", "Unidade", "Qtde", "Valor Unitário",
                          "Valor Total", "Marca / Modelo"})
        texto(t);
    x += "</table:table-row>";
    for (int r = 1; r <= kItens; ++r) {
        const int i = kItens - r;
        const double qtd = 1 + (i % 7);
        x += "<table:table-row>";
        numero(i + 1);
        texto("PRD" + std::to_string(100000 + i));
        texto("Caneta esferográfica azul, corpo transparente, item " + std::to_string(i + 1));
        texto("UNIDADE");
        numero(qtd);
        numero(preco(i));
        const std::string f = "of:=ROUND([.E" + std::to_string(r + 1) + "]*[.F" +
                              std::to_string(r + 1) + "];5)";
        numero(qtd * preco(i), f.c_str());
        texto((i % 2) ? "ACME" : "Marca Própria");
        x += "</table:table-row>";
    }
    x += "<table:table-row table:number-rows-repeated=\"1028575\"><table:table-cell "
         "table:number-columns-repeated=\"8\"/></table:table-row></table:table>"
         "</office:spreadsheet></office:body></office:document-content>";
    const std::string tipo = "application/vnd.oasis.opendocument.spreadsheet";
    int erro = 0;
    zip_t* z = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z) std::abort();
    for (const auto& [nome, dados] : {std::pair<const char*, const std::string*>{"mimetype", &tipo},
                                        std::pair<const char*, const std::string*>{"content.xml", &x}}) {
        zip_source_t* s = zip_source_buffer(z, dados->data(), dados->size(), 0);
        const zip_int64_t i = s ? zip_file_add(z, nome, s, ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0) std::abort();
        if (dados == &tipo) zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) std::abort();
    return path.string();
}

struct Medida {
    double mediana, menor, maior;
};

Medida mede(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

// The whole open on a fresh core (its destruction untimed).
Tempo abre(const std::string& path) {
    auto c = std::make_unique<Core>();
    const Cronometro t;
    if (!c->p.abreArquivo(path)) std::abort();
    return t.agora();
}

// The spreadsheet's read alone: the file's bytes and the cells of its sheets, freed as the
// import frees them once it has its rows.
Tempo le(const std::string& planilha) {
    quotation::LocalFileSystem fs;
    const Cronometro t;
    {
        std::string bytes;
        if (!fs.readFile(planilha, bytes)) std::abort();
        const planilha::Pasta pasta = planilha::lePlanilha(bytes);
        if (pasta.folhas.empty() || pasta.folhas[0].linhas.size() < kItens + 1) std::abort();
    }
    return t.agora();
}

// The import on a freshly opened quotation (the open untimed): the spreadsheet read and the plan
// with its preview, then Confirmar.
struct Tempos {
    Tempo leitura, previa, aplica;
    bool ensaiada = false;  // its units were tried while the file was read (untimed, told beside)
};

Tempos importa(const std::string& cotacao, const std::string& planilha) {
    auto c = std::make_unique<Core>();
    if (!c->p.abreArquivo(cotacao)) std::abort();
    const Cronometro t0;
    const planilha::Importacao imp = planilha::importaPlanilha(c->p, planilha);
    const Tempo previa = t0.agora();
    if (imp.previa().temProblemas() || imp.previa().itensAlterados != kItens) {
        std::fputs(planilha::textoPrevia(imp.previa()).substr(0, 2000).c_str(), stderr);
        std::abort();
    }
    const Cronometro t1;
    if (imp.aplica(c->p) != kItens) std::abort();
    return {{}, previa, t1.agora(), imp.ensaiadaEnquantoLida()};
}

void mostra(const char* o, const Medida& m) {
    std::printf("%-40s %9.1f ms (%.1f .. %.1f)\n", o, m.mediana, m.menor, m.maior);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("prendal-bench-planilha-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string q = cotacao(dir / "cotacao20000.xml");
    const std::string xlsx = planilhaXlsx(dir / "precos.xlsx");
    const std::string csv = planilhaCsv(dir / "precos.csv");
    const std::string ods = planilhaOds(dir / "precos.ods");

    const std::pair<const char*, std::string> planilhas[] = {
        {".xlsx", xlsx}, {".ods", ods}, {".csv", csv}};
    constexpr size_t kFormas = std::size(planilhas);
    std::vector<Tempo> aberturas;
    std::vector<Tempos> importacoes[kFormas];
    for (int r = 0; r < runs; ++r) {
        aberturas.push_back(abre(q));
        for (size_t f = 0; f < kFormas; ++f) {
            const Tempo leitura = le(planilhas[f].second);
            importacoes[f].push_back(importa(q, planilhas[f].second));
            importacoes[f].back().leitura = leitura;
        }
    }
    const auto de = [](const auto& v, auto campo) {
        std::vector<double> out;
        for (const auto& x : v)
            out.push_back(campo(x));
        return mede(out);
    };
    const Medida aberta = de(aberturas, [](const Tempo& t) { return t.relogio; });
    const Medida abertaCpu = de(aberturas, [](const Tempo& t) { return t.cpu; });
    mostra("open, 20,000 items", aberta);
    mostra("open, 20,000 items (processor)", abertaCpu);
    for (size_t f = 0; f < kFormas; ++f) {
        const char* nome = planilhas[f].first;
        const auto& t = importacoes[f];
        const Medida leitura = de(t, [](const Tempos& x) { return x.leitura.relogio; });
        std::printf("%s: read alone %.1f ms (%.1f .. %.1f), %.2fx the open\n", nome,
                    leitura.mediana, leitura.menor, leitura.maior,
                    leitura.mediana / aberta.mediana);
    }
    for (size_t f = 0; f < kFormas; ++f) {
        const char* nome = planilhas[f].first;
        const auto& t = importacoes[f];
        const Medida previa = de(t, [](const Tempos& x) { return x.previa.relogio; });
        const Medida aplica = de(t, [](const Tempos& x) { return x.aplica.relogio; });
        const Medida todo =
            de(t, [](const Tempos& x) { return x.previa.relogio + x.aplica.relogio; });
        const Medida todoCpu = de(t, [](const Tempos& x) { return x.previa.cpu + x.aplica.cpu; });
        std::printf(
            "%s: read + plan + preview %.1f ms (%.1f .. %.1f), Confirmar %.1f ms "
            "(%.1f .. %.1f)\n",
            nome, previa.mediana, previa.menor, previa.maior, aplica.mediana, aplica.menor,
            aplica.maior);
        std::printf(
            "import 20,000 prices and brands %s / open: %.2fx (at most 1x); "
            "Confirmar alone / open: %.2fx\n",
            nome, todo.mediana / aberta.mediana, aplica.mediana / aberta.mediana);
        std::printf("  by processor time: import %.1f ms (%.1f .. %.1f), / open: %.2fx\n",
                    todoCpu.mediana, todoCpu.menor, todoCpu.maior,
                    todoCpu.mediana / abertaCpu.mediana);
        // Which path ran: the units are tried while the file is read only with a core free.
        const auto ensaiadas =
            std::count_if(t.begin(), t.end(), [](const Tempos& x) { return x.ensaiada; });
        std::printf("  units tried while the file was read: %d of %zu imports\n",
                    static_cast<int>(ensaiadas), t.size());
    }

    // Lots at scale: the same import (.csv) into the same quotation grouped in lots, against the
    // open of that quotation; every stored item's lot total is kept as the lot list shows it.
    const std::pair<const char*, int> agrupamentos[] = {{"one lot of 20,000", kItens},
                                                        {"200 lots of 100", 100}};
    for (const auto& [nome, porLote] : agrupamentos) {
        const std::string ql = cotacao(dir / ("lotes" + std::to_string(porLote) + ".xml"), porLote);
        std::vector<Tempo> abertas;
        std::vector<Tempos> importadas;
        for (int r = 0; r < runs; ++r) {
            abertas.push_back(abre(ql));
            importadas.push_back(importa(ql, csv));
        }
        const Medida a = de(abertas, [](const Tempo& t) { return t.relogio; });
        const Medida i =
            de(importadas, [](const Tempos& x) { return x.previa.relogio + x.aplica.relogio; });
        std::printf("%s: open %.1f ms (%.1f .. %.1f), import .csv %.1f ms (%.1f .. %.1f), "
                    "/ open: %.2fx\n",
                    nome, a.mediana, a.menor, a.maior, i.mediana, i.menor, i.maior,
                    i.mediana / a.mediana);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
