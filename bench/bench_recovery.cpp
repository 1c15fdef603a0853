// The recovery journal on a generated quotation of 20,000 items: a price edit and post with the
// journal recording (its writer thread syncing to the disk meanwhile) against the same without a
// journal, and re-applying a journal of 20,000 price changes when the quotation is opened against
// opening it, for the quotation without lots, grouped in one lot of 20,000 and in 200 lots of 100.
// Each figure is the median of several rounds, printed with its range; the rounds alternate the
// two sides, so that a busy machine weighs on both alike.
//
// "edit" or "replay" as the first argument runs only that half.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "montagem/montagem.h"
#include "quotation/proposta.h"
#include "recovery/journal.h"
#include "testkit.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kItens = 20000;

class QuietDialogs : public quotation::Dialogs {
  public:
    void information(std::string_view) override {}
    void warning(std::string_view t) override {
        std::fprintf(stderr, "warning: %.*s\n", static_cast<int>(t.size()), t.data());
    }
    void error(std::string_view t) override {
        std::fprintf(stderr, "error: %.*s\n", static_cast<int>(t.size()), t.data());
    }
    bool askYesNo(std::string_view, bool) override { return true; }  // recover
    void focus(const quotation::FocusTarget&) override {}
};

// Items priced by unit price, with a brand that is only asked for ("Alertar"); with `porLote` > 0,
// grouped in lots of that many.
std::string gera(const std::string& path, int porLote = 0) {
    using testkit::F;
    using testkit::I;
    using testkit::S;
    testkit::QuoteBuilder b;
    b.begin({{"TITULO", S("Registro de preços para aquisição de material de expediente")},
             {"NOME", S("Prefeitura Municipal")},
             {"TIPO_JULGAMENTO", S("Menor Preço")}});
    b.supplier({{"CODIF", I(123)},
                {"NOME", S("FORNECEDOR DE TESTE LTDA")},
                {"VALIDADE_PROPOSTA", S("60 DIAS")},
                {"RESPREENCHE", S("MARIA DA SILVA")}});
    const std::string detalhe(200, 'd');
    for (int i = 0; i < kItens; ++i) {
        const double qtd = 1 + (i % 7), preco = 1.25 + (i % 13) * 0.37;
        b.item({{"CODIF", I(123)},
                {"NUMORC", S("0042/2026")},
                {"ITEM", I(i + 1)},
                {"ITEMORC", I(i + 1)},
                {"CADPRO", S("PRD" + std::to_string(100000 + i % 5000))},
                {"DESCRICAO", S("Caneta esferográfica azul, item " + std::to_string(i + 1))},
                {"DESCRICAO_DETALHADA", S(detalhe)},
                {"UNIDADE", S("UNIDADE")},
                {"QTD", F(qtd)},
                {"VAMED1", F(preco * 1.1)},
                {"VATOMED1", F(preco * 1.1 * qtd)},
                {"FLG_MARCA", S("Alertar")},
                {"OBS", S("ACME")},
                {"LOTE", porLote > 0 ? S(std::to_string(i / porLote + 1)) : dataset::Value()}});
    }
    return b.write(path);
}

struct Core {
    QuietDialogs dialogs;
    quotation::SystemClock clock;
    quotation::LocalFileSystem fs;
    quotation::Proposta p{dialogs, clock, fs};
    recovery::LocalDisk disk;
    std::unique_ptr<recovery::Journal> journal;
    // `pasta` empty: no journal at all.
    explicit Core(const std::string& pasta) {
        montagem::montaProposta(p);
        if (!pasta.empty()) journal = std::make_unique<recovery::Journal>(p, disk, pasta);
    }
    void abre(const std::string& path) {
        if (!p.abreArquivo(path)) std::abort();
        if (journal) journal->aposAbrir();
    }
};

double ms(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The price edits and posts of items [from, to) of an order that spreads them over the
// quotation, each timed alone (positioning is outside the measure) into `us`.
void editaUs(Core& c, int from, int to, std::vector<double>& us) {
    dataset::Table& itens = c.p.cdsItens();
    const int n = itens.recordCount();
    for (int k = from; k < to; ++k) {
        itens.setRecNo(1 + static_cast<int>((static_cast<long long>(k) * 7919) % n));
        const auto t0 = Clock::now();
        itens.edit();
        itens.field("VALOR").setFloat(2.5 + k * 0.01);
        itens.post();
        us.push_back(ms(t0) * 1000);
    }
}

// Milliseconds of processor time of this thread: on a machine shared with other work the clock
// also counts the waits for a processor.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Every item priced once.
void precificaTudo(Core& c) {
    std::vector<double> us;
    editaUs(c, 0, c.p.cdsItens().recordCount(), us);
    if (c.journal && !c.journal->grava(true)) std::abort();
}

struct Mediana {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double median() {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double min() { return *std::min_element(v.begin(), v.end()); }
    double max() { return *std::max_element(v.begin(), v.end()); }
};

// Both quotations open side by side, one recording, and their items priced in turns of a few
// hundred: a machine that gets busier or quieter meanwhile weighs on both alike. Each side's
// figure is the median of its edits: an edit that waited for a processor taken by other work
// says nothing of the journal. The means are printed beside them.
void edicao(const std::string& path, const std::string& pasta, int rounds) {
    Mediana on, off, ratio, onMean, offMean;
    constexpr int kVez = 500;
    for (int r = 0; r < rounds; ++r) {
        Core sem(""), com(pasta);
        sem.abre(path);
        com.abre(path);
        std::vector<double> a, b;
        // The first post after a load does work of its own once.
        editaUs(sem, 0, 1, b);
        editaUs(com, 0, 1, a);
        a.clear();
        b.clear();
        for (int k = 1; k < kItens; k += kVez) {
            const int ate = std::min(kItens, k + kVez);
            if ((k / kVez) % 2) {
                editaUs(com, k, ate, a);
                editaUs(sem, k, ate, b);
            } else {
                editaUs(sem, k, ate, b);
                editaUs(com, k, ate, a);
            }
        }
        if (!com.journal->grava(true)) std::abort();
        com.journal->descarta();
        Mediana ma{a}, mb{b};
        on.add(ma.median());
        off.add(mb.median());
        ratio.add(ma.median() / mb.median());
        double sa = 0, sb = 0;
        for (double x : a)
            sa += x;
        for (double x : b)
            sb += x;
        onMean.add(sa / a.size());
        offMean.add(sb / b.size());
    }
    std::printf("price edit + post, %d items, journal off: %.2f us (%.2f-%.2f), mean %.2f us\n",
                kItens, off.median(), off.min(), off.max(), offMean.median());
    std::printf("price edit + post, %d items, journal on:  %.2f us (%.2f-%.2f), mean %.2f us\n",
                kItens, on.median(), on.min(), on.max(), onMean.median());
    std::printf("journal on / off: %.3fx (%.3f-%.3f; at most 1.2x); of the means %.3fx\n",
                ratio.median(), ratio.min(), ratio.max(), onMean.median() / offMean.median());
}

void reaplicacao(const std::string& path, const std::string& pasta, int rounds,
                 const std::string& como) {
    // A run that priced every item and ended without saving.
    {
        Core c(pasta);
        c.abre(path);
        precificaTudo(c);
    }
    // On this thread's processor time, the clock's figures beside them. The journal written back
    // is the writer thread's, which the window does not wait for.
    Mediana abre, reaplica, ratio, abreRelogio, reaplicaRelogio;
    for (int r = 0; r < rounds; ++r) {
        Core c(pasta);
        auto t0 = Clock::now();
        double c0 = cpuMs();
        if (!c.p.abreArquivo(path)) std::abort();
        const double a = cpuMs() - c0;
        abreRelogio.add(ms(t0));
        t0 = Clock::now();
        c0 = cpuMs();
        c.journal->aposAbrir();  // read, asked (yes), re-applied, handed to the writer
        const double b = cpuMs() - c0;
        reaplicaRelogio.add(ms(t0));
        if (!c.p.alteracoesPendentes()) std::abort();
        abre.add(a);
        reaplica.add(b);
        ratio.add(b / a);
    }
    std::printf("open, %d items%s: %.1f ms (%.1f-%.1f), clock %.1f ms\n", kItens, como.c_str(),
                abre.median(), abre.min(), abre.max(), abreRelogio.median());
    std::printf("re-applying a journal of %d changes%s: %.1f ms (%.1f-%.1f), clock %.1f ms\n",
                kItens, como.c_str(), reaplica.median(), reaplica.min(), reaplica.max(),
                reaplicaRelogio.median());
    std::printf("re-applying / opening%s: %.3fx (%.3f-%.3f; at most 1.5x); of the clock %.3fx\n",
                como.c_str(), ratio.median(), ratio.min(), ratio.max(),
                reaplicaRelogio.median() / abreRelogio.median());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string so = argc > 1 ? argv[1] : "";
    const fs::path dir = fs::temp_directory_path() / ("prendal-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = gera((dir / "cotacao20000.xml").string());
    const std::string pasta = (dir / "recovery").string();
    if (so.empty() || so == "edit") edicao(path, pasta, 9);
    if (so.empty() || so == "replay") reaplicacao(path, pasta, 9, "");
    // A lot's total is the sum of its items': one lot of all the items is the case where summing
    // the lot again at every replayed store would cost the most.
    const std::pair<const char*, int> agrupamentos[] = {{", one lot of 20000", kItens},
                                                        {", 200 lots of 100", 100}};
    for (const auto& [como, porLote] : agrupamentos) {
        if (!so.empty() && so != "replay" && so != "lots") continue;
        const std::string emLotes =
            gera((dir / ("lotes" + std::to_string(porLote) + ".xml")).string(), porLote);
        fs::remove_all(pasta);
        reaplicacao(emLotes, pasta, 9, como);
    }
    fs::remove_all(dir);
    return 0;
}
