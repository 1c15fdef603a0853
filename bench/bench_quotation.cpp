// The quotation core on generated quotations of 20,000 items in 2,000 lots, 2,000 items in 200
// lots and 200 items in 20 lots (lot grouping): the whole open against the bare packet read, how
// the open grows with the item count, editing one item's price against the quotation's size,
// the confirmation against the open, and the peak memory of the 20,000-item open.
//
// The open, the read and the confirmation are judged on the processor time of the measuring
// thread, and shown on the clock beside it. On a machine shared with other work the clock also
// counts the time spent waiting for a processor, and that time grows with the length of what is
// measured: a 50 ms open is set aside for others several times where a 2.5 ms one runs through,
// so the clock's ratios tell how busy the machine was rather than how the open grows. The
// confirmation's clock also holds its waits for the disk's flushes.

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "datapacket/datapacket.h"
#include "dataset/codepage.h"
#include "montagem/montagem.h"
#include "quotation/proposta.h"
#include "quotation/tables.h"

namespace {

using Clock = std::chrono::steady_clock;

class QuietDialogs : public quotation::Dialogs {
  public:
    int messages = 0;
    void information(std::string_view) override { ++messages; }
    void warning(std::string_view) override { ++messages; }
    void error(std::string_view t) override {
        ++messages;
        std::fprintf(stderr, "error: %.*s\n", static_cast<int>(t.size()), t.data());
    }
    bool askYesNo(std::string_view, bool) override {
        ++messages;
        return true;
    }
    void focus(const quotation::FocusTarget&) override {}
};

// A quotation of `items` items, ten per lot, priced so that every lot adds up to its value.
std::string generate(int items, const std::filesystem::path& path) {
    dataset::Table t;
    t.createDataSet(quotation::schemaPrincipal());
    t.append();
    t.field("TITULO").setString("Registro de preços para aquisição de material de expediente");
    t.field("NOME").setString("Prefeitura Municipal");
    t.field("TIPO_JULGAMENTO").setString("Menor Preço Por Lote");
    dataset::Table& f = t.field(quotation::kDadosFornec).nested();
    f.append();
    f.field("CODIF").setInteger(123);
    f.field("NOME").setString("FORNECEDOR DE TESTE LTDA");
    f.field("VALIDADE_PROPOSTA").setString("60 DIAS");
    f.field("RESPREENCHE").setString("MARIA DA SILVA");
    f.post();
    dataset::Table& it = t.field(quotation::kItensPrendal).nested();
    const std::string detail(200, 'd');
    for (int i = 0; i < items; ++i) {
        const int lot = i / 10;
        const double qtd = 1 + (i % 7);
        const double price = 1.25 + (i % 13) * 0.37;
        double lotValue = 0;
        for (int k = lot * 10; k < lot * 10 + 10 && k < items; ++k)
            lotValue += static_cast<double>(static_cast<long long>(
                            (1 + (k % 7)) * (1.25 + (k % 13) * 0.37) * 100000 + 0.5)) /
                        100000;
        it.append();
        it.field("CODIF").setInteger(123);
        it.field("NUMORC").setString("0042/2026");
        it.field("ITEM").setInteger(i + 1);
        it.field("ITEMORC").setInteger(i + 1);
        it.field("CADPRO").setString("PRD" + std::to_string(100000 + i % 5000));
        it.field("DESCRICAO")
            .setString("Caneta esferográfica azul, corpo transparente, item " +
                       std::to_string(i + 1));
        it.field("DESCRICAO_DETALHADA").setString(detail);
        it.field("UNIDADE").setString("UNIDADE");
        it.field("QTD").setFloat(qtd);
        it.field("VALOR").setFloat(price);
        it.field("TOTAL").setFloat(
            static_cast<double>(static_cast<long long>(qtd * price * 100000 + 0.5)) / 100000);
        it.field("VAMED1").setFloat(price * 1.1);
        it.field("VATOMED1").setFloat(price * 1.1 * qtd);
        // The lot key is the first eight characters: "LT000042".
        const std::string number = std::to_string(lot);
        it.field("LOTE").setString("LT" + std::string(6 - number.size(), '0') + number +
                                   " - Material de escritório");
        it.field("VATOLOTE").setFloat(lotValue);
        it.field("FLG_MARCA").setString("Alertar");
        it.field("OBS").setString("ACME");
        it.post();
    }
    t.post();
    const std::string bytes = datapacket::writeBinary(t.store());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<long>(bytes.size()));
    return path.string();
}

// Processor time of this thread, in milliseconds.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The best of several timings on the clock and in processor time, each its own best, in ms.
struct Timing {
    double clock = 1e300;
    double cpu = 1e300;
};

// Times what `f` does between its calls of the `start` and `stop` it is given.
template <typename F>
Timing timeRuns(int runs, F&& f) {
    Timing best;
    for (int r = 0; r < runs; ++r) {
        Clock::time_point t0;
        double c0 = 0;
        const auto start = [&] {
            t0 = Clock::now();
            c0 = threadCpuMs();
        };
        const auto stop = [&] {
            const double cpu = threadCpuMs() - c0;
            const auto t1 = Clock::now();
            best.clock =
                std::min(best.clock, std::chrono::duration<double, std::milli>(t1 - t0).count());
            best.cpu = std::min(best.cpu, cpu);
        };
        f(start, stop);
    }
    return best;
}

// Best of `runs` timings of `f`.
Timing bestOf(int runs, const std::function<void()>& f) {
    return timeRuns(runs, [&](const auto& start, const auto& stop) {
        start();
        f();
        stop();
    });
}

// Best of `runs` timings of `f` on the clock, in milliseconds.
double best(int runs, const std::function<void()>& f) {
    return bestOf(runs, f).clock;
}

struct Core {
    QuietDialogs dialogs;
    quotation::SystemClock clock;
    quotation::LocalFileSystem fs;
    quotation::Proposta p{dialogs, clock, fs};
    Core() { montagem::montaProposta(p); }
};

// The first open of a run: a fresh core, whose destruction is not timed.
Timing openMs(const std::string& path, int runs) {
    return timeRuns(runs, [&](const auto& start, const auto& stop) {
        auto c = std::make_unique<Core>();
        start();
        if (!c->p.abreArquivo(path)) std::abort();
        stop();
    });
}

// An open that replaces the quotation open before (freeing its rows is part of it).
Timing reopenMs(const std::string& path, int runs) {
    Core c;
    if (!c.p.abreArquivo(path)) std::abort();
    return bestOf(runs, [&] {
        if (!c.p.abreArquivo(path)) std::abort();
    });
}

// Microseconds per price edit and post, over `edits` items spread over the quotation.
double editUs(const std::string& path, int edits, bool sameItem = false) {
    Core c;
    if (!c.p.abreArquivo(path)) std::abort();
    dataset::Table& itens = c.p.cdsItens();
    const int n = itens.recordCount();
    // Positioning is outside the measure: only the edit and the post are timed.
    double total = 0;
    for (int k = 0; k < edits + 1; ++k) {
        if (sameItem) {
            if (k == 0) itens.setRecNo(n / 2);
            const auto t0 = Clock::now();
            itens.edit();
            itens.field("VALOR").setFloat(2.5 + k * 0.01);
            itens.post();
            if (k > 0)
                total += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            continue;
        }
        itens.setRecNo(1 + static_cast<int>((static_cast<long long>(k) * 7919) % n));
        const auto t0 = Clock::now();
        itens.edit();
        itens.field("VALOR").setFloat(2.5 + k * 0.01);
        itens.post();
        // The first post after the load sums every lot once in the grid's order.
        if (k > 0) total += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
    return total / edits;
}

Timing confirmMs(const std::string& path, int runs) {
    Core c;
    if (!c.p.abreArquivo(path)) std::abort();
    return bestOf(runs, [&] {
        if (!c.p.confirma()) std::abort();
    });
}

// Peak resident memory of a fresh process that opens the file (or does nothing), in MB.
double peakMb(const std::string& path) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!path.empty()) {
            Core c;
            if (!c.p.abreArquivo(path)) _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "warm") {
        mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
        mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    }
    // "edit" or "open": only the price edits or the opens of the 20,000-item quotation, for a
    // profiler.
    const bool editOnly = argc > 1 && std::string(argv[1]) == "edit";
    const auto dir =
        std::filesystem::temp_directory_path() / ("prendal-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string big = generate(20000, dir / "cotacao20000.xml");
    const std::string mid = generate(2000, dir / "cotacao2000.xml");
    const std::string small = generate(200, dir / "cotacao200.xml");

    if (argc > 1 && std::string(argv[1]) == "open") {
        const Timing open = openMs(big, 10);
        std::printf("whole open, 20,000 items: %.2f ms of processor time, %.2f ms on the clock\n",
                    open.cpu, open.clock);
        std::filesystem::remove_all(dir);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "confirm") {
        // The parts of a confirmation: packet written to memory, to the disk (flushed), read.
        Core c;
        if (!c.p.abreArquivo(big)) std::abort();
        std::string bytes;
        const double write =
            best(5, [&] { bytes = datapacket::writeBinary(c.p.cdsPrincipal().store()); });
        quotation::LocalFileSystem fs;
        const auto tmp = (dir / "t.bin").string();
        const double disk = best(5, [&] { files::saveFile(fs, tmp, bytes); });
        const double read = best(5, [&] { datapacket::readFile(tmp); });
        std::printf("write %.2f ms, to disk %.2f ms, read %.2f ms\n", write, disk, read);
        const Timing confirm = confirmMs(big, 10);
        std::printf("confirm, 20,000 items: %.2f ms of processor time, %.2f ms on the clock\n",
                    confirm.cpu, confirm.clock);
        std::filesystem::remove_all(dir);
        return 0;
    }
    if (editOnly) {
        std::printf("price edit + post, 20,000 items: %.2f us\n", editUs(big, 20000));
        std::filesystem::remove_all(dir);
        return 0;
    }
    const double sizeMb = std::filesystem::file_size(big) / (1024.0 * 1024.0);
    const double baseMb = peakMb("");
    const double peak = peakMb(big);
    const Timing read20k = bestOf(11, [&] { datapacket::readFile(big); });
    const Timing open20k = openMs(big, 11);
    const Timing open2k = openMs(mid, 41);
    const Timing reopen20k = reopenMs(big, 5);
    const Timing reopen2k = reopenMs(mid, 9);
    const Timing read2k = bestOf(41, [&] { datapacket::readFile(mid); });
    // Items spread over the whole quotation (each edit meets rows out of the processor's
    // caches in the large one), and one item edited again and again (the rule's own cost).
    double edit20k = 1e300, edit200 = 1e300, same20k = 1e300, same200 = 1e300;
    for (int r = 0; r < 3; ++r) {
        edit20k = std::min(edit20k, editUs(big, 2000));
        edit200 = std::min(edit200, editUs(small, 2000));
        same20k = std::min(same20k, editUs(big, 2000, true));
        same200 = std::min(same200, editUs(small, 2000, true));
    }
    const std::string huge = generate(40000, dir / "cotacao40000.xml");
    const Timing open40k = openMs(huge, 3);
    // The confirmation replaces the opened file by its return file: it works on a copy.
    const auto copy = dir / "copia.xml";
    std::filesystem::copy_file(big, copy);
    const Timing confirm20k = confirmMs(copy.string(), 11);

    std::printf("file of 20,000 items: %.1f MB\n", sizeMb);
    std::printf("(open, read and confirmation: ms of processor time, the clock's in brackets)\n");
    std::printf("bare packet read, 20,000 items:   %9.2f ms [%.2f]\n", read20k.cpu, read20k.clock);
    std::printf(
        "whole open, 20,000 items:         %9.2f ms [%.2f]   %.2fx the read (target <= 3x) "
        "[%.2fx]\n",
        open20k.cpu, open20k.clock, open20k.cpu / read20k.cpu, open20k.clock / read20k.clock);
    std::printf(
        "bare packet read, 2,000 items:    %9.2f ms [%.2f]   20,000 / 2,000 = %.2fx [%.2fx]\n",
        read2k.cpu, read2k.clock, read20k.cpu / read2k.cpu, read20k.clock / read2k.clock);
    std::printf(
        "whole open, 2,000 items:          %9.2f ms [%.2f]   20,000 / 2,000 = %.2fx (target <= "
        "12x) [%.2fx]\n",
        open2k.cpu, open2k.clock, open20k.cpu / open2k.cpu, open20k.clock / open2k.clock);
    std::printf(
        "open over an open quotation:      %9.2f ms [%.2f] (20,000), %.2f ms [%.2f] (2,000): "
        "%.2fx [%.2fx]\n",
        reopen20k.cpu, reopen20k.clock, reopen2k.cpu, reopen2k.clock, reopen20k.cpu / reopen2k.cpu,
        reopen20k.clock / reopen2k.clock);
    std::printf(
        "whole open, 40,000 items:         %9.2f ms [%.2f]   40,000 / 20,000 = %.2fx [%.2fx]\n",
        open40k.cpu, open40k.clock, open40k.cpu / open20k.cpu, open40k.clock / open20k.clock);
    std::printf("price edit + post, 20,000 items:  %9.2f us   (items spread over the quotation)\n",
                edit20k);
    std::printf(
        "price edit + post, 200 items:     %9.2f us   20,000 / 200 = %.2fx (target <= 2x)\n",
        edit200, edit20k / edit200);
    std::printf("same item again, 20,000 items:    %9.2f us\n", same20k);
    std::printf(
        "same item again, 200 items:       %9.2f us   20,000 / 200 = %.2fx (target <= 2x)\n",
        same200, same20k / same200);
    // The flushes' share of the clock varies with what else writes to the disk.
    std::printf(
        "confirm (checks, write, reload):  %9.2f ms [%.2f]   %.2fx the open (target <= 1.5x) "
        "[%.2fx]\n",
        confirm20k.cpu, confirm20k.clock, confirm20k.cpu / open20k.cpu,
        confirm20k.clock / open20k.clock);
    std::printf(
        "peak memory, 20,000-item open:    %9.1f MB   (process without a quotation: %.1f MB;"
        " target <= 150 MB)\n",
        peak, baseMb);
    std::filesystem::remove_all(dir);
    return 0;
}
