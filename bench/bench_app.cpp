// The main window against what it stands on:
// - opening the 20,000-item quotation in the window (from the chosen path to the grid painted
//   with the first row current and the header total shown) against the core's open of the same
//   file, each in a fresh window or core;
// - the program's start-up to its first painted window against a minimal Qt Widgets program
//   showing an empty main window, both run as whole processes, side by side, in the same run.
// Each figure is the median of several runs with their range; the ratios are of the medians.

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/paginaitens.h"
#include "app/tfprincipal.h"
#include "datapacket/datapacket.h"
#include "montagem/montagem.h"
#include "quotation/proposta.h"
#include "quotation/tables.h"

namespace {

using Clock = std::chrono::steady_clock;

class QuietDialogs : public quotation::Dialogs {
  public:
    void information(std::string_view t) override { say(t); }
    void warning(std::string_view t) override { say(t); }
    void error(std::string_view t) override { say(t); }
    bool askYesNo(std::string_view t, bool) override {
        say(t);
        return true;
    }
    void focus(const quotation::FocusTarget&) override {}

  private:
    static void say(std::string_view t) {
        std::fprintf(stderr, "mensagem: %.*s\n", static_cast<int>(t.size()), t.data());
    }
};

// A price quotation of `items` items in lots of ten, with the supplier's prices and brands.
std::string geraCotacao(int items, const std::filesystem::path& path) {
    dataset::Table t;
    t.createDataSet(quotation::schemaPrincipal());
    t.append();
    t.field("TITULO").setString("Pregão eletrônico - aquisição de material de consumo");
    t.field("NOME").setString("Prefeitura Municipal");
    t.field("TIPO_JULGAMENTO").setString("Menor Preço Por Item");
    dataset::Table& f = t.field(quotation::kDadosFornec).nested();
    f.append();
    f.field("CODIF").setInteger(77);
    f.field("NOME").setString("COMERCIAL EXEMPLO LTDA");
    f.post();
    dataset::Table& it = t.field(quotation::kItensPrendal).nested();
    for (int i = 0; i < items; ++i) {
        const double qtd = 1 + (i % 9);
        const double preco = 2.5 + (i % 17) * 0.41;
        it.append();
        it.field("NUMORC").setString("0100/2026");
        it.field("ITEM").setInteger(i + 1);
        it.field("ITEMORC").setInteger(i + 1);
        it.field("CADPRO").setString("MAT" + std::to_string(200000 + i));
        it.field("DESCRICAO").setString("Material de consumo número " + std::to_string(i + 1));
        it.field("DESCRICAO_DETALHADA").setString(std::string(150, 'x'));
        it.field("UNIDADE").setString("CX");
        it.field("QTD").setFloat(qtd);
        it.field("VALOR").setFloat(preco);
        it.field("TOTAL").setFloat(qtd * preco);
        it.field("VAMED1").setFloat(preco * 1.15);
        it.field("VATOMED1").setFloat(preco * 1.15 * qtd);
        it.field("LOTE").setString("L" + std::to_string(100000 + i / 10) + " - consumo");
        it.field("OBS").setString("MARCA");
        it.post();
    }
    t.post();
    const std::string bytes = datapacket::writeBinary(t.store());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<long>(bytes.size()));
    return path.string();
}

double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Figura {
    double mediana = 0, minimo = 0, maximo = 0;
};

Figura figura(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double med = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {med, v.front(), v.back()};
}

void mostra(const char* nome, const Figura& f) {
    std::printf("%-44s mediana %8.2f ms  (%.2f a %.2f)\n", nome, f.mediana, f.minimo, f.maximo);
}

double abreNoNucleo(const std::string& path) {
    QuietDialogs d;
    quotation::SystemClock c;
    quotation::LocalFileSystem fs;
    quotation::Proposta p(d, c, fs);
    montagem::montaProposta(p);
    const auto t0 = Clock::now();
    if (!p.abreArquivo(path)) std::abort();
    return ms(t0, Clock::now());
}

double abreNaJanela(const std::string& path) {
    QuietDialogs d;
    app::AmbientePrincipal a;
    a.dialogs = &d;
    app::TFPrincipal w(a);
    w.show();
    QApplication::processEvents();
    w.repaint();
    const auto t0 = Clock::now();
    if (!w.abreArquivo(QString::fromStdString(path))) std::abort();
    // The window as the person sees it: painted, grid on its first row, total shown.
    w.repaint();
    const double t = ms(t0, Clock::now());
    if (w.tsItem->GridEmpenho->currentRow() != 0 || w.LbTotal->text().isEmpty()) std::abort();
    return t;
}

// One start of a program: milliseconds on the clock until it said its window was painted, and
// the processor time it had used by then.
struct Inicio {
    double relogio = 0, processador = 0;
};

// Runs `exe` until it says its window was painted.
Inicio ateAPrimeiraPintura(const char* exe) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(exe, exe, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[64] = {};
    Inicio r{-1, -1};
    pollfd pfd{fds[0], POLLIN, 0};
    if (poll(&pfd, 1, 30000) > 0 && read(fds[0], buf, sizeof buf - 1) > 0) {
        r.relogio = ms(t0, Clock::now());
        std::sscanf(buf, "pintada %lf", &r.processador);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (r.relogio < 0) {
        std::fprintf(stderr, "%s não mostrou a janela\n", exe);
        std::abort();
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rodadas = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;

    // Start-up first, before this process has any window of its own.
    std::vector<double> inicio, minimo, cpuInicio, cpuMinimo;
    ateAPrimeiraPintura(BENCH_INICIO);  // the first run of each also warms the disk cache
    ateAPrimeiraPintura(BENCH_MINIMO);
    for (int r = 0; r < rodadas; ++r) {
        const Inicio i = ateAPrimeiraPintura(BENCH_INICIO);
        const Inicio m = ateAPrimeiraPintura(BENCH_MINIMO);
        inicio.push_back(i.relogio);
        minimo.push_back(m.relogio);
        cpuInicio.push_back(i.processador);
        cpuMinimo.push_back(m.processador);
    }
    const Figura fi = figura(inicio), fm = figura(minimo);
    mostra("início do programa até a janela pintada", fi);
    mostra("programa Qt mínimo até a janela pintada", fm);
    std::printf("razão início / mínimo: %.2f (limite 1,5)\n", fi.mediana / fm.mediana);
    // The same starts in processor time, which the other work of a shared machine disturbs less.
    const Figura ci = figura(cpuInicio), cm = figura(cpuMinimo);
    mostra("  processador: início do programa", ci);
    mostra("  processador: programa Qt mínimo", cm);
    std::printf("  razão em processador: %.2f\n\n", ci.mediana / cm.mediana);

    QApplication qapp(argc, argv);
    const auto dir = std::filesystem::temp_directory_path() /
                     ("prendal-bench-app-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = geraCotacao(20000, dir / "cotacao20000.cds");
    std::vector<double> janela, nucleo;
    abreNoNucleo(path);
    abreNaJanela(path);
    for (int r = 0; r < rodadas; ++r) {
        nucleo.push_back(abreNoNucleo(path));
        janela.push_back(abreNaJanela(path));
    }
    std::filesystem::remove_all(dir);
    const Figura fj = figura(janela), fn = figura(nucleo);
    mostra("abrir 20.000 itens na janela", fj);
    mostra("abrir 20.000 itens no núcleo", fn);
    std::printf("razão janela / núcleo: %.2f (limite 1,5)\n", fj.mediana / fn.mediana);
    return 0;
}
