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

// Walks every row with first / next, as the rules do. Arg: 0 no grid bound, 1 a grid bound and
// its controls suspended around the walk (resuming included), 2 a grid bound and following.
void BM_WalkRows(benchmark::State& state) {
    constexpr int kRows = 50000;
    const int mode = static_cast<int>(state.range(0));
    std::unique_ptr<Screen> screen;
    std::unique_ptr<dataset::Table> bare;
    if (mode == 0)
        bare = makeTable(kRows);
    else
        screen = std::make_unique<Screen>(kRows);
    dataset::Table& t = bare ? *bare : *screen->table;
    t.setRecNo(kRows / 2);
    QApplication::processEvents();
    int64_t steps = 0;
    for (auto _ : state) {
        if (mode == 1) t.disableControls();
        t.first();
        while (!t.eof()) {
            t.next();
            ++steps;
        }
        if (mode == 1) t.enableControls();
        QApplication::processEvents();  // what the grid does once the walk is over
    }
    state.counters["rows"] = kRows;
    state.counters["time_per_step"] = benchmark::Counter(
        static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WalkRows)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Prints the ratios of the two screen paintings and of the walks after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto small = reporter.times.find("BM_PaintScreen/200/real_time");
    const auto large = reporter.times.find("BM_PaintScreen/50000/real_time");
    if (small != reporter.times.end() && large != reporter.times.end() && small->second > 0)
        std::printf("paint one screen, 50000 rows / 200 rows: %.2fx (target at most 1.5x)\n",
                    large->second / small->second);
    const auto bare = reporter.times.find("BM_WalkRows/0/real_time");
    const auto suspended = reporter.times.find("BM_WalkRows/1/real_time");
    const auto following = reporter.times.find("BM_WalkRows/2/real_time");
    if (bare != reporter.times.end() && suspended != reporter.times.end() && bare->second > 0) {
        std::printf(
            "walk 50000 rows, grid bound and suspended / no grid: %.2fx (target at most "
            "1.2x)\n",
            suspended->second / bare->second);
        if (following != reporter.times.end())
            std::printf("walk 50000 rows, grid bound and following / no grid: %.1fx\n",
                        following->second / bare->second);
    }
    benchmark::Shutdown();
    return 0;
}
