// The kit's table over 10,000 sales rows: a scroll of one page must paint in at most 2 ms on the
// UI thread; an update of one row must repaint that row alone; a page of 20 rows replaced by the
// next must come without a model reset. Each figure is printed after the run with its ratio to
// its floor.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <chrono>
#include <memory>
#include <vector>

#include "core/ui/data_table.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "widget_bench_main.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 10'000;
// An upper limit, although it is called a floor: a mean at or below it counts as met.
constexpr double kScrollFloorMs = 2.0;

// The order here must match the order of the cells in benchRow, since a cell carries no column key
// of its own.
std::vector<ColumnSpec> benchColumns() {
  return {{"sales.colReceipt", {.flex = 3}},
          {"sales.colCustomer", {.flex = 3}},
          {"sales.colItems", {.width = 70, .numeric = true}},
          {"sales.colPaidBy", {.flex = 2}},
          {"sales.colBy", {.flex = 2}},
          {"sales.colStatus", {.width = 130, .badge = true}},
          {"sales.colTotal", {.width = 130, .numeric = true}}};
}

// The version changes only the total and leaves the id alone, so a higher version is the same sale
// with new content: row 3 at version 1 keeps the id s-3 and shows 1004.00 instead of 1003.00.
TableRow benchRow(int i, int version = 0) {
  TableRow row;
  row.id = QStringLiteral("s-%1").arg(i);
  row.cells = {
      TableCell{QStringLiteral("R-%1").arg(10000 + i),
                QStringLiteral("15/12/2026, 14:%1").arg(i % 60, 2, 10, QChar('0'))},
      TableCell{i % 3 == 0 ? QStringLiteral("নাসরিন আক্তার") : QStringLiteral("Walk-in"),
                i % 2 == 0 ? std::optional<QString>(QStringLiteral("01711-223344")) : std::nullopt},
      TableCell{QString::number(1 + i % 7)},
      TableCell{QStringLiteral("Cash, bKash")},
      TableCell{QStringLiteral("Rahim · Front till")},
      TableCell{i % 5 == 0 ? QStringLiteral("Part returned") : QStringLiteral("Paid"), std::nullopt,
                i % 5 == 0 ? Tone::warn : Tone::good},
      TableCell{QStringLiteral("৳%1.00").arg(1000 + i + version), std::nullopt},
  };
  return row;
}

// Rows first to first + count - 1: benchRows(20, 20) gives s-20 to s-39.
std::vector<TableRow> benchRows(int first, int count) {
  std::vector<TableRow> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = first; i < first + count; ++i) rows.push_back(benchRow(i));
  return rows;
}

// The benchmarks leave their results here for the report in main. A value still at -1 means that
// benchmark did not run, as under a filter, and its line is left out; pageResets stands guard for
// the other page figures too.
struct Figures {
  double scrollMs = -1;
  int rowsRepainted = -1;
  int pageResets = -1;
  int pageInserted = 0;
  int pageRemoved = 0;
  double pageMs = 0;
} figures;

// A scrolling table in a window of a desktop's size, painted once before measuring.
std::unique_ptr<DataTable> bigTable() {
  auto table = std::make_unique<DataTable>(new TableModel(benchColumns()), DataTableOptions{.rowHeight = 52});
  table->tableModel()->setStrings(PosStrings(QStringLiteral("en")));
  table->tableModel()->setRows(benchRows(0, kRows));
  table->resize(1280, 800);
  table->show();
  QApplication::processEvents();
  table->viewport()->repaint();
  return table;
}

void BM_ScrollOnePage(benchmark::State& state) {
  const std::unique_ptr<DataTable> table = bigTable();
  QScrollBar* bar = table->verticalScrollBar();
  double total = 0;
  for (auto _ : state) {
    const int next = bar->value() + bar->pageStep();
    const auto start = Clock::now();
    // Past the end the bar goes back to the top. Without this it would stay at its maximum, and
    // later turns would time a scroll that moves nothing.
    bar->setValue(next > bar->maximum() ? 0 : next);
    // Painted now, on this thread, as the event loop would paint the scrolled viewport.
    table->viewport()->repaint();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  // Seconds summed over the run become mean milliseconds. The library may call this function
  // several times while it settles on an iteration count, and the last call's figure stands.
  figures.scrollMs = total * 1000 / double(state.iterations());
  // The 52 repeats the row height set in bigTable and must change with it.
  state.counters["rows_in_view"] = double(table->viewport()->height()) / 52;
}
BENCHMARK(BM_ScrollOnePage)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_UpdateOneRow(benchmark::State& state) {
  const std::unique_ptr<DataTable> table = bigTable();
  int version = 0;
  int painted = 0;
  for (auto _ : state) {
    // Forgets the rows painted so far, so the count below belongs to this update alone.
    table->painter()->resetPainted();
    // A row in view, changed by a patch.
    table->tableModel()->setRow(benchRow(3, ++version));
    // The repaint a model change asks for waits in the event loop; it has to run before the
    // painted rows are read.
    QApplication::processEvents();
    painted = static_cast<int>(table->painter()->paintedRows().size());
  }
  figures.rowsRepainted = painted;
  state.counters["rows_painted"] = painted;
}
BENCHMARK(BM_UpdateOneRow)->Unit(benchmark::kMicrosecond);

void BM_ReplaceAPageOf20(benchmark::State& state) {
  DataTable table(new TableModel(benchColumns()), DataTableOptions{.fitRows = true, .rowHeight = 52});
  table.tableModel()->setRows(benchRows(0, 20));
  table.resize(1280, table.sizeHint().height());
  table.show();
  QApplication::processEvents();
  // These count signals, not rows: one insert signal can cover a whole range. They are connected
  // after the first fill, which therefore is not counted.
  int resets = 0;
  int inserted = 0;
  int removed = 0;
  QObject::connect(table.tableModel(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(table.tableModel(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
  QObject::connect(table.tableModel(), &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
  int page = 0;
  double total = 0;
  for (auto _ : state) {
    ++page;
    // Built before the clock starts, so pageMs leaves it out. Page 1 takes rows 20 to 39, page 499
    // rows 9980 to 9999, and page 500 starts again at row 0.
    const std::vector<TableRow> next = benchRows((page % 500) * 20, 20);
    const auto start = Clock::now();
    table.tableModel()->setRows(next);
    table.viewport()->repaint();
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  // The three counts are sums over all iterations, while pageMs is a mean per page.
  figures.pageResets = resets;
  figures.pageInserted = inserted;
  figures.pageRemoved = removed;
  figures.pageMs = total * 1000 / double(state.iterations());
}
BENCHMARK(BM_ReplaceAPageOf20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return ivrelt::runWidgetBenchmarks(argc, argv, [] {
    if (figures.scrollMs >= 0) {
      std::printf("scroll of one page over %d rows: %.3f ms a page, %.2f of the %.0f ms floor%s\n", kRows,
                  figures.scrollMs, figures.scrollMs / kScrollFloorMs, kScrollFloorMs,
                  figures.scrollMs <= kScrollFloorMs ? " (floor met)" : " (FLOOR MISSED)");
    }
    if (figures.rowsRepainted >= 0) {
      // One row is allowed, so the count is its own ratio. Zero rows misses as well, because then
      // the change was never drawn.
      std::printf("update of one row: %d row(s) painted, %.0f of the 1 allowed%s\n", figures.rowsRepainted,
                  double(figures.rowsRepainted), figures.rowsRepainted == 1 ? " (floor met)" : " (FLOOR MISSED)");
    }
    // Only the resets decide the verdict; inserts, removes and time are printed for information.
    if (figures.pageResets >= 0) {
      std::printf(
          "page of 20 replaced by the next: %d model resets (floor 0), %d inserts and %d removes, %.3f ms a page%s\n",
          figures.pageResets, figures.pageInserted, figures.pageRemoved, figures.pageMs,
          figures.pageResets == 0 ? " (floor met)" : " (FLOOR MISSED)");
    }
  });
}
