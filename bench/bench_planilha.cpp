// Importing a filled spreadsheet into a 20,000-item quotation against opening that quotation:
// the spreadsheet read (.xlsx as a spreadsheet program saves it, and .csv), the plan tried
// through the rules on a copy, and the prices stored through the real fields, all of it timed;
// the open is the whole open of the same file on a fresh core. Medians and ranges of the runs.

#include <xlsxwriter.h>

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

    const Medida aberta = mede(runs, [&] { return abre(q); });
    mostra("open, 20,000 items", aberta);
    for (const auto& [nome, arquivo] : {std::pair{".xlsx", xlsx}, std::pair{".csv", csv}}) {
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
