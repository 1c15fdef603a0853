// Grid painting must not depend on the table's size: one screen of 40 rows x 18 columns over
// 200 rows and over 50,000 rows, and Page Down from the first row to the last of 50,000.
// A walk over every row of a table with a grid bound to it and its controls suspended (as the
// reserved-quota replication and the header total walk the items) must cost the grid nothing
// per step: the same walk with no grid bound is the yardstick.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "controls/veltdbgridconsulta.h"
#include "dataset/datetime.h"
#include "dataset/table.h"
#include "quotation/dialogs.h"

namespace {

constexpr int kColumns = 18;
constexpr int kVisibleRows = 40;

std::unique_ptr<dataset::Table> makeTable(int rows) {
    using dataset::FieldDef;
    using dataset::FieldType;
    dataset::Schema schema;
    for (int c = 0; c < kColumns; ++c) {
        const std::string name = "F" + std::to_string(c);
        switch (c % 4) {
            case 0:
                schema.push_back(FieldDef::of(name, FieldType::Integer));
                break;
            case 1:
                schema.push_back(FieldDef::string(name, 40));
                break;
            case 2:
                schema.push_back(FieldDef::of(name, FieldType::Float).withDisplay("#,0.00###"));
                break;
            default:
                schema.push_back(FieldDef::of(name, FieldType::Date));
        }
    }
    auto t = std::make_unique<dataset::Table>("BENCH");
    t->createDataSet(schema);
    t->disableControls();
    for (int r = 0; r < rows; ++r) {
        t->append();
        for (int c = 0; c < kColumns; ++c) {
            dataset::Field& f = t->field(c);
            switch (c % 4) {
                case 0:
                    f.setInteger(r * 7 + c);
                    break;
                case 1:
                    f.setString("Produto de número " + std::to_string(r));
                    break;
                case 2:
                    f.setFloat(1234.5678 * (r + 1) / (c + 1));
                    break;
                default:
                    f.setDate(dataset::encodeDate(2024, 1 + r % 12, 1 + r % 28));
            }
        }
        t->post();
    }
    t->enableControls();
    t->mergeChangeLog();
    t->first();
    return t;
}

// A benchmark shows no message; one reaching here is a fault of the benchmark.
struct NoDialogs : quotation::Dialogs {
    void information(std::string_view t) override { fail(t); }
    void warning(std::string_view t) override { fail(t); }
    void error(std::string_view t) override { fail(t); }
    bool askYesNo(std::string_view t, bool) override {
        fail(t);
        return false;
    }
    void focus(const quotation::FocusTarget&) override {}
    static void fail(std::string_view t) {
        std::fprintf(stderr, "unexpected message: %.*s\n", static_cast<int>(t.size()), t.data());
        std::abort();
    }
};

struct Screen {
    NoDialogs dialogs;
    std::unique_ptr<dataset::Table> table;
    controls::TVELTDBGridConsulta grid{dialogs};

    explicit Screen(int rows) : table(makeTable(rows)) {
        QList<controls::GridColumn> cols;
        for (int c = 0; c < kColumns; ++c)
            cols.append(controls::GridColumn::of(
                QStringLiteral("F%1").arg(c), QStringLiteral("Coluna %1").arg(c), Qt::AlignLeft, 70,
                c % 5 == 2 ? QColor(0xC0, 0xDC, 0xC0) : QColor()));
        grid.setColumns(cols);
        grid.setDataSource(table.get());
        const int rowHeight = grid.verticalHeader()->defaultSectionSize();
        grid.resize(
            12 + kColumns * 70 + 2 * grid.frameWidth() + 20,
            grid.horizontalHeader()->height() + kVisibleRows * rowHeight + 2 * grid.frameWidth());
        grid.show();
        QApplication::processEvents();
        // Paint a screen from the middle of the table, not only its first rows.
        table->setRecNo(rows / 2);
        QApplication::processEvents();
    }
    int visibleRows() {
        const int first = grid.rowAt(0);
        const int last = grid.rowAt(grid.viewport()->height() - 1);
        return (last < 0 ? grid.model()->rowCount() - 1 : last) - first + 1;
    }
};

void BM_PaintScreen(benchmark::State& state) {
    Screen s(static_cast<int>(state.range(0)));
    QImage image(s.grid.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        s.grid.render(&p);
    }
    state.counters["visible_rows"] = s.visibleRows();
    state.counters["columns"] = kColumns;
}
BENCHMARK(BM_PaintScreen)->Arg(200)->Arg(50000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PageDownToTheEnd(benchmark::State& state) {
    Screen s(static_cast<int>(state.range(0)));
    double pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.table->first();
        QApplication::processEvents();
        state.ResumeTiming();
        const int last = s.grid.model()->rowCount() - 1;
        while (s.grid.currentIndex().row() < last) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(&s.grid, &down);
            s.grid.repaint();  // the page is painted before the next key, as a person sees it
            ++pages;
        }
    }
    state.counters["pages"] = pages / static_cast<double>(state.iterations());
    state.counters["time_per_page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PageDownToTheEnd)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// Walks every row with first / next, as the rules do. Arg 0: no grid bound; arg 1: a grid bound
// and its controls suspended around the walk, resuming included. The repaint of the screen that
// follows, once, from the event loop, is left out of the time: BM_PaintScreen measures it.
void BM_WalkRows(benchmark::State& state) {
    constexpr int kRows = 50000;
    const bool withGrid = state.range(0) != 0;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<dataset::Table> bare;
    if (withGrid)
        screen = std::make_unique<Screen>(kRows);
    else
        bare = makeTable(kRows);
    dataset::Table& t = bare ? *bare : *screen->table;
    int64_t steps = 0;
    for (auto _ : state) {
        if (withGrid) t.disableControls();
        t.first();
        while (!t.eof()) {
            t.next();
            ++steps;
        }
        if (withGrid) t.enableControls();
        state.PauseTiming();
        QApplication::processEvents();
        t.setRecNo(kRows / 2);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
    state.counters["time_per_step"] = benchmark::Counter(
        static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Compared on processor time: the walk runs on one thread, and on a shared machine the wall
// clock swings with the others' load.
BENCHMARK(BM_WalkRows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// For comparison: the walk with the grid following every step (5,000 steps of it).
void BM_WalkRowsGridFollowing(benchmark::State& state) {
    constexpr int kSteps = 5000;
    Screen s(50000);
    dataset::Table& t = *s.table;
    for (auto _ : state) {
        t.first();
        for (int i = 0; i < kSteps; ++i)
            t.next();
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["time_per_step"] =
        benchmark::Counter(static_cast<double>(kSteps) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WalkRowsGridFollowing)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the ratios of the two screen paintings and of the two walks after the usual table, from
// the median of the repetitions when there are several (--benchmark_repetitions=N).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) {
                real[r.benchmark_name()].push_back(r.GetAdjustedRealTime());
                cpu[r.benchmark_name()].push_back(r.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
    using Times = std::map<std::string, std::vector<double>>;
    // Median, lowest and highest time of a benchmark; false when it did not run.
    static bool spread(const Times& times, const std::string& name, double& median, double& low,
                       double& high) {
        const auto it = times.find(name);
        if (it == times.end() || it->second.empty()) return false;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        low = v.front();
        high = v.back();
        return true;
    }
    void ratio(const char* what, bool onCpu, const std::string& a, const std::string& b,
               const char* target) const {
        const Times& times = onCpu ? cpu : real;
        double ma = 0, la = 0, ha = 0, mb = 0, lb = 0, hb = 0;
        if (!spread(times, a, ma, la, ha) || !spread(times, b, mb, lb, hb) || mb <= 0 || lb <= 0)
            return;
        std::printf("%s: %.2fx, range %.2fx to %.2fx over %zu runs (target at most %s)\n", what,
                    ma / mb, la / hb, ha / lb, times.at(a).size(), target);
    }
    Times real, cpu;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.ratio("paint one screen, 50000 rows / 200 rows", false,
                   "BM_PaintScreen/50000/real_time", "BM_PaintScreen/200/real_time", "1.5x");
    reporter.ratio("walk 50000 rows, grid bound and suspended / no grid (processor time)", true,
                   "BM_WalkRows/1", "BM_WalkRows/0", "1.2x");
    benchmark::Shutdown();
    return 0;
}
