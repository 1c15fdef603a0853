// Filling the table engine with 100,000 item-shaped rows (25 fields, a change handler on every
// field) and summing a float column, against writing the same values into a plain vector of
// structs. Prints the time per row, the ratio to the vector, and the memory the rows take.

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "dataset/table.h"

using namespace dataset;

namespace {

// Every fill writes this many rows. The per-row times divide a median in seconds by it and scale
// by 1e9, so a median of 0.05 s reads as 500 ns/row.
constexpr int kRows = 100000;
constexpr int kRuns = 5;

// The field order matters: fillTable sets fields by index 0 to 24 in this order. It has 3 integer
// fields, 11 float fields and 11 text or memo fields, which are the counts that ItemRow and
// rawBytes assume.
Schema itemSchema() {
    auto s = [](const char* n, int size) { return FieldDef::string(n, size); };
    auto f = [](const char* n, FieldType t) { return FieldDef::of(n, t); };
    return {f("CODIF", FieldType::Integer),
            s("NUMORC", 10),
            f("ITEM", FieldType::Integer),
            f("ITEMORC", FieldType::Integer),
            s("CADPRO", 15),
            s("DESCRICAO", 1024),
            f("DESCRICAO_DETALHADA", FieldType::Memo),
            s("UNIDADE", 30),
            f("QTD", FieldType::Float),
            f("VALOR", FieldType::Float),
            f("TOTAL", FieldType::Float),
            s("OBS", 255),
            s("OBS_ITEM", 1024),
            f("VAMED1", FieldType::Float),
            f("VATOMED1", FieldType::Float),
            f("PERC", FieldType::Float),
            s("LOTE", 500),
            f("VATOLOTE", FieldType::Float),
            s("ITEM_LC147", 1),
            s("FLG_MARCA", 16),
            f("PERC_BDI", FieldType::Float),
            f("PERC_ENCSOC", FieldType::Float),
            f("COTA_QTD_FORNECIMENTO", FieldType::Float),
            f("COTA_VALOR_FORNECIMENTO", FieldType::Float),
            s("FLG_PRC_POR_ITEM", 3)};
}

// The same 25 values as a plain struct.
struct ItemRow {
    int codif, item, itemorc;
    std::string numorc, cadpro, descricao, detalhada, unidade, obs, obsItem, lote, lc147, flgMarca,
        porItem;
    double qtd, valor, total, vamed1, vatomed1, perc, vatolote, bdi, encsoc, cotaQtd, cotaValor;
};

// Holds 1000 variants of each varying text. Building them happens outside the timed fills, so both
// fills only copy existing strings.
struct Input {
    std::vector<std::string> descricao, detalhada, obsItem, lote, cadpro;
};

// Row r takes variant r % 1000, so row 1234 reuses the strings of variant 234.
Input makeInput() {
    Input in;
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        std::string s = "MATERIAL DE CONSUMO ITEM ";
        in.descricao.push_back(s.append(n).append(" - CANETA ESFEROGRAFICA AZUL PONTA MEDIA"));
        s = "Descricao detalhada do item ";
        in.detalhada.push_back(s.append(n).append(
            ": corpo transparente, tampa ventilada, tinta a base de oleo, caixa com 50 unidades."));
        s = "Entrega parcelada ";
        in.obsItem.push_back(s.append(std::to_string(i % 7)));
        s = "LOTE ";
        in.lote.push_back(
            s.append(std::to_string(100 + i % 50)).append(" - MATERIAL DE EXPEDIENTE"));
        in.cadpro.push_back(std::to_string(1000000 + i));
    }
    return in;
}

size_t heapInUse() {
    return mallinfo2().uordblks;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Each change handler installed by fillTable increments this counter. It accumulates over every
// fillTable call and is printed only to show that the handlers ran.
long counter = 0;

// The timed span includes creating the dataset, installing a handler on each field, appending and
// posting every row, and summing TOTAL by walking with first/next/eof.
double fillTable(const Input& in, Table& t, double& sum) {
    const auto start = std::chrono::steady_clock::now();
    t.createDataSet(itemSchema());
    for (int i = 0; i < t.fieldCount(); ++i)
        t.field(i).onChange = [](Field&) { ++counter; };
    // Caching the field pointers keeps per-row field lookup out of the loop. The size 25 must
    // equal the schema's field count.
    Field* f[25];
    for (int i = 0; i < 25; ++i)
        f[i] = &t.field(i);
    for (int r = 0; r < kRows; ++r) {
        const int k = r % 1000;
        t.append();
        f[0]->setInteger(77);
        f[1]->setRawText("2024/0012");
        f[2]->setInteger(r + 1);
        f[3]->setInteger(r + 1);
        f[4]->setRawText(in.cadpro[k]);
        f[5]->setRawText(in.descricao[k]);
        f[6]->setRawText(in.detalhada[k]);
        f[7]->setRawText("UNIDADE");
        f[8]->setFloat(10 + k);
        f[9]->setFloat(1.5 * k);
        f[10]->setFloat(1.5 * k * (10 + k));
        f[11]->setRawText("MARCA X");
        f[12]->setRawText(in.obsItem[k]);
        f[13]->setFloat(2.25 * k);
        f[14]->setFloat(2.25 * k * (10 + k));
        f[15]->setFloat(0);
        f[16]->setRawText(in.lote[k]);
        f[17]->setFloat(123456.78);
        f[18]->setRawText("N");
        f[19]->setRawText("Obrigat\xf3rio");
        f[20]->setFloat(0);
        f[21]->setFloat(0);
        f[22]->setFloat(0);
        f[23]->setFloat(0);
        f[24]->setRawText("N\xe3o");
        t.post();
    }
    // The sum runs over rows in the same order, with the same double expressions, as fillVector's
    // sum. So main's exact comparison fails if the table loses, reorders or alters any TOTAL.
    sum = 0;
    Field& total = t["TOTAL"];
    for (t.first(); !t.eof(); t.next())
        sum += total.asFloat();
    return seconds(std::chrono::steady_clock::now() - start);
}

// The caller reserves kRows beforehand, and clear keeps that capacity, so no vector reallocation
// falls in the timed span.
double fillVector(const Input& in, std::vector<ItemRow>& v, double& sum) {
    const auto start = std::chrono::steady_clock::now();
    v.clear();
    for (int r = 0; r < kRows; ++r) {
        const int k = r % 1000;
        ItemRow row;
        row.codif = 77;
        row.numorc = "2024/0012";
        row.item = r + 1;
        row.itemorc = r + 1;
        row.cadpro = in.cadpro[k];
        row.descricao = in.descricao[k];
        row.detalhada = in.detalhada[k];
        row.unidade = "UNIDADE";
        row.qtd = 10 + k;
        row.valor = 1.5 * k;
        row.total = 1.5 * k * (10 + k);
        row.obs = "MARCA X";
        row.obsItem = in.obsItem[k];
        row.vamed1 = 2.25 * k;
        row.vatomed1 = 2.25 * k * (10 + k);
        row.perc = 0;
        row.lote = in.lote[k];
        row.vatolote = 123456.78;
        row.lc147 = "N";
        row.flgMarca = "Obrigat\xf3rio";
        row.bdi = row.encsoc = row.cotaQtd = row.cotaValor = 0;
        row.porItem = "N\xe3o";
        v.push_back(std::move(row));
    }
    sum = 0;
    for (const auto& row : v)
        sum += row.total;
    return seconds(std::chrono::steady_clock::now() - start);
}

// Counts only the value bytes: the fixed-size numbers plus the characters of the 11 strings.
// String objects, padding and heap overhead are left out. This total is the denominator of the
// memory ratio.
size_t rawBytes(const std::vector<ItemRow>& v) {
    size_t n = 0;
    for (const auto& r : v) {
        n += 3 * sizeof(int) + 11 * sizeof(double);
        for (const std::string* s :
             {&r.numorc, &r.cadpro, &r.descricao, &r.detalhada, &r.unidade, &r.obs, &r.obsItem,
              &r.lote, &r.lc147, &r.flgMarca, &r.porItem})
            n += s->size();
    }
    return n;
}

// For an even count this takes the upper of the two middle values. With kRuns = 5, it takes index
// 2 of the sorted times.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    const Input in = makeInput();
    std::vector<double> ratios, tableTimes, vectorTimes;
    double sumTable = 0, sumVector = 0;
    // Each run builds a fresh table and vector and fills the vector first. The ratio is taken
    // within each run, and its median is reported rather than the ratio of the two medians.
    for (int run = 0; run < kRuns; ++run) {
        Table t("cdsItens");
        std::vector<ItemRow> v;
        v.reserve(kRows);
        const double tv = fillVector(in, v, sumVector);
        const double tt = fillTable(in, t, sumTable);
        tableTimes.push_back(tt);
        vectorTimes.push_back(tv);
        ratios.push_back(tt / tv);
    }
    // Exact equality is intended. Both sums add identical doubles in identical order.
    if (sumTable != sumVector) {
        std::fprintf(stderr, "sums differ: %.17g vs %.17g\n", sumTable, sumVector);
        return 1;
    }

    // Memory: heap taken by the rows alone, measured in a fresh table.
    size_t tableBytes, vectorBytes, raw;
    {
        // The table lives only inside this block, so it is destroyed before the vector's
        // measurement starts. tableBytes also includes the schema and the handlers that fillTable
        // allocates, not only the rows.
        malloc_trim(0);
        const size_t before = heapInUse();
        Table t("cdsItens");
        double s;
        fillTable(in, t, s);
        tableBytes = heapInUse() - before;
    }
    {
        // The vector is reserved before the baseline is taken, so its storage is already counted
        // in `before`. vectorBytes therefore covers mainly the heap buffers of its longer strings.
        malloc_trim(0);
        const size_t before = heapInUse();
        std::vector<ItemRow> v;
        v.reserve(kRows);
        double s;
        fillVector(in, v, s);
        vectorBytes = heapInUse() - before;
        raw = rawBytes(v);
    }

    const double perRow = median(tableTimes) / kRows * 1e9;
    const double ratio = median(ratios);
    std::printf("rows: %d, fields: 25, change handler runs: %ld\n", kRows, counter);
    std::printf("table append+post+sum: %.0f ns/row (median of %d runs)\n", perRow, kRuns);
    std::printf("plain vector:          %.0f ns/row\n", median(vectorTimes) / kRows * 1e9);
    std::printf("time ratio table/vector: %.2fx (target <= 4x) %s\n", ratio,
                ratio <= 4 ? "OK" : "MISSED");
    // The target is at most 2: the table's heap may be at most twice the bare value bytes counted
    // by rawBytes.
    const double memRatio = static_cast<double>(tableBytes) / raw;
    std::printf("memory: table %.1f MB, plain vector %.1f MB, raw values %.1f MB\n",
                tableBytes / 1e6, vectorBytes / 1e6, raw / 1e6);
    std::printf(
        "memory ratio table/raw values: %.3fx (target <= 2x) %s; table/plain vector: %.2fx\n",
        memRatio, memRatio <= 2 ? "OK" : "MISSED", static_cast<double>(tableBytes) / vectorBytes);
    return 0;
}
