// Importing a filled spreadsheet into a 20,000-item quotation against opening that quotation:
// the spreadsheet read (.xlsx and .ods as spreadsheet programs save them, and .csv), the plan tried
// through the rules on a copy, and the prices stored through the real fields, all of it timed;
// the open is the whole open of the same file on a fresh core; the read is also timed alone.
// Medians and ranges of the runs.

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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

// A quotation of unit-price items, none priced yet, every brand asked for by an alert.
std::string cotacao(const std::filesystem::path& path) {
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

Medida mede(int runs, const std::function<double()>& f) {
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r)
        ms.push_back(f());
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

double desde(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The whole open on a fresh core (its destruction untimed).
double abre(const std::string& path) {
    auto c = std::make_unique<Core>();
    const auto t0 = Clock::now();
    if (!c->p.abreArquivo(path)) std::abort();
    return desde(t0);
}

// The spreadsheet's read alone: the file's bytes and the cells of its sheets, freed as the
// import frees them once it has its rows.
double le(const std::string& planilha) {
    quotation::LocalFileSystem fs;
    const auto t0 = Clock::now();
    {
        std::string bytes;
        if (!fs.readFile(planilha, bytes)) std::abort();
        const planilha::Pasta pasta = planilha::lePlanilha(bytes);
        if (pasta.folhas.empty() || pasta.folhas[0].linhas.size() < kItens + 1) std::abort();
    }
    return desde(t0);
}

// The import on a freshly opened quotation (the open untimed): the spreadsheet read and the plan
// with its preview, then the prices stored through the fields on Confirmar.
struct Tempos {
    double previa, aplica;
};

Tempos importa(const std::string& cotacao, const std::string& planilha) {
    auto c = std::make_unique<Core>();
    if (!c->p.abreArquivo(cotacao)) std::abort();
    const auto t0 = Clock::now();
    const planilha::Importacao imp = planilha::importaPlanilha(c->p, planilha);
    const double previa = desde(t0);
    if (imp.previa().temProblemas() || imp.previa().itensAlterados != kItens) {
        std::fputs(planilha::textoPrevia(imp.previa()).substr(0, 2000).c_str(), stderr);
        std::abort();
    }
    const auto t1 = Clock::now();
    if (imp.aplica(c->p) != kItens) std::abort();
    return {previa, desde(t1)};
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

    const Medida aberta = mede(runs, [&] { return abre(q); });
    mostra("open, 20,000 items", aberta);
    const std::pair<const char*, std::string> planilhas[] = {
        {".xlsx", xlsx}, {".ods", ods}, {".csv", csv}};
    for (const auto& [nome, arquivo] : planilhas) {
        const Medida leitura = mede(runs, [&] { return le(arquivo); });
        std::printf("%s: read alone %.1f ms (%.1f .. %.1f), %.2fx the open\n", nome,
                    leitura.mediana, leitura.menor, leitura.maior,
                    leitura.mediana / aberta.mediana);
    }
    for (const auto& [nome, arquivo] : planilhas) {
        std::vector<Tempos> t;
        for (int r = 0; r < runs; ++r)
            t.push_back(importa(q, arquivo));
        const auto parte = [&](const std::function<double(const Tempos&)>& f) {
            size_t k = 0;
            return mede(runs, [&] { return f(t[k++]); });
        };
        const Medida previa = parte([](const Tempos& x) { return x.previa; });
        const Medida aplica = parte([](const Tempos& x) { return x.aplica; });
        const Medida todo = parte([](const Tempos& x) { return x.previa + x.aplica; });
        std::printf(
            "%s: read + plan + preview %.1f ms (%.1f .. %.1f), Confirmar %.1f ms "
            "(%.1f .. %.1f)\n",
            nome, previa.mediana, previa.menor, previa.maior, aplica.mediana, aplica.menor,
            aplica.maior);
        std::printf(
            "import 20,000 prices and brands %s / open: %.2fx (at most 1x); "
            "Confirmar alone / open: %.2fx\n",
            nome, todo.mediana / aberta.mediana, aplica.mediana / aberta.mediana);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
