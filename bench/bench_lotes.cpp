// The reserved-quota replication as the supplier runs it, from the button of the main window, on
// a quotation of 20,000 items of which 2,000 belong to the reserved quota, against opening the
// same file in the core: in the items' own order, and with the grid sorted by "Valor Unitário"
// (descending), which the replication changes, so that every store moves its row. Each figure is
// the median of several runs, with the range.

#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/tfprincipal.h"
#include "testkit.h"

namespace {

using Clock = std::chrono::steady_clock;

// 20,000 items in lots of ten (lot grouping, so every store also sums its lot again); every
// tenth item belongs to the reserved quota and shares the product code of the item before it.
std::string generate(int items, const std::string& path) {
    testkit::QuoteBuilder b;
    b.begin({{"NOME", testkit::S("Prefeitura Municipal")},
             {"TIPO_JULGAMENTO", testkit::S("Menor Preço Por Item")}});
    b.supplier({{"CODIF", testkit::I(123)}, {"NOME", testkit::S("FORNECEDOR DE TESTE LTDA")}});
    const dataset::Value detail = testkit::S(std::string(200, 'd'));
    for (int i = 0; i < items; ++i) {
        const bool reserved = i % 10 == 9;
        const double qtd = 1 + (i % 7);
        const double price = reserved ? 0 : 1.25 + (i % 13) * 0.37;
        const std::string lot = std::to_string(i / 10);
        b.item(
            {{"CODIF", testkit::I(123)},
             {"ITEM", testkit::I(i + 1)},
             {"ITEMORC", testkit::I(i + 1)},
             {"CADPRO", testkit::S("PRD" + std::to_string(100000 + (reserved ? i - 1 : i)))},
             {"DESCRICAO", testkit::S("Caneta esferográfica azul, item " + std::to_string(i))},
             {"DESCRICAO_DETALHADA", detail},
             {"QTD", testkit::F(qtd)},
             {"VALOR", testkit::F(price)},
             {"TOTAL", testkit::F(qtd * price)},
             {"LOTE", testkit::S("LT" + std::string(6 - lot.size(), '0') + lot + " - Escritório")},
             {"VATOLOTE", testkit::F(100)},
             {"FLG_MARCA", testkit::S("Alertar")},
             {"OBS", testkit::S(reserved ? "" : "ACME")},
             {"ITEM_LC147", testkit::S(reserved ? "S" : "N")}});
    }
    return b.write(path);
}

double ms(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Figure {
    double median, low, high;
};

Figure figure(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// Opening the file in a fresh core, as prendal-cli does.
Figure openInCore(const std::string& path, int runs) {
    std::vector<double> out;
    for (int r = 0; r < runs; ++r) {
        auto c = std::make_unique<testkit::Core>();
        const auto t0 = Clock::now();
        if (!c->p.abreArquivo(path)) std::abort();
        out.push_back(ms(t0));
    }
    return figure(out);
}

// The replicate button on the shown window, up to the grid and the header total being brought
// up to date; the file is opened again before each run, outside the measure.
Figure replicateInWindow(const std::string& path, int runs, bool sortedByPrice) {
    testkit::FakeDialogs dialogs;
    app::AmbientePrincipal a;
    a.dialogs = &dialogs;
    app::TFPrincipal w(a);
    w.show();
    QCoreApplication::processEvents();
    std::vector<double> out;
    for (int r = 0; r < runs; ++r) {
        if (!w.abreArquivo(QString::fromStdString(path))) std::abort();
        dataset::Table& itens = w.proposta().cdsItens();
        if (sortedByPrice) {
            // What two clicks on the title "Valor Unitário" leave: the unpriced reserved items
            // last, each then moving up beside its ordinary item as it is stored.
            if (!itens.findIndexDef("idxVALORDec"))
                itens.addIndexDef({"idxVALORDec", "VALOR", true, false});
            itens.setIndexName("idxVALORDec");
        }
        QCoreApplication::processEvents();
        dialogs.clear();
        dialogs.answers.push_back(true);
        const auto t0 = Clock::now();
        w.btnCotaReservada->click();
        QCoreApplication::processEvents();
        out.push_back(ms(t0));
        // The question and the success message, nothing else.
        if (dialogs.log.size() != 2 || dialogs.log[1].text != "Replicação efetuada com sucesso!")
            std::abort();
    }
    return figure(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const auto dir = std::filesystem::temp_directory_path() /
                     ("prendal-bench-lotes-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = generate(20000, (dir / "cota20000.xml").string());

    const int runs = 9;
    const Figure open = openInCore(path, runs);
    const Figure replicate = replicateInWindow(path, runs, false);
    const Figure sorted = replicateInWindow(path, runs, true);
    std::printf("open in the core, 20,000 items:          %8.2f ms (range %.2f to %.2f)\n",
                open.median, open.low, open.high);
    std::printf(
        "replication in the window, 2,000 reserved: %8.2f ms (range %.2f to %.2f)   %.2fx the open "
        "(target <= 1x)\n",
        replicate.median, replicate.low, replicate.high, replicate.median / open.median);
    std::printf(
        "same, sorted by unit price, descending:  %8.2f ms (range %.2f to %.2f)   %.2fx the open\n",
        sorted.median, sorted.low, sorted.high, sorted.median / open.median);
    std::printf("(medians of %d runs)\n", runs);
    std::filesystem::remove_all(dir);
    return 0;
}
