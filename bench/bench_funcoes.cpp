// Costs of the helpers every loaded price and every shown number goes through.

#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <vector>

#include "dataset/format.h"
#include "funcoes/arredonda.h"
#include "funcoes/decimal.h"

namespace {

// Products and quotients as the price rules form them.
std::vector<long double> precos() {
    std::vector<long double> v;
    for (int i = 1; i <= 4096; ++i)
        v.push_back((i * 1.23457L) * (i % 97 + 1) / 7);
    return v;
}

void BM_Arredonda(benchmark::State& state) {
    const auto values = precos();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(funcoes::Arredonda(5, values[i++ & 4095]));
    }
}
BENCHMARK(BM_Arredonda);

// The same rounding through the fixed text and reading it back, for comparison.
void BM_ArredondaPeloTexto(benchmark::State& state) {
    const auto values = precos();
    size_t i = 0;
    for (auto _ : state) {
        const std::string text = funcoes::TextoFixo(values[i++ & 4095], 5);
        long double r = 0;
        std::from_chars(text.data(), text.data() + text.size(), r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ArredondaPeloTexto);

void BM_FormatFloat(benchmark::State& state) {
    const auto values = precos();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            dataset::formatFloat("#,0.00###;-#,0.00###", static_cast<double>(values[i++ & 4095])));
    }
}
BENCHMARK(BM_FormatFloat);

}  // namespace

BENCHMARK_MAIN();
