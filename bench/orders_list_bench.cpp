// The online orders list: a cached first page of 20 orders shown after a route change (read from
// the SQLite cache, decoded, made into rows and painted) must take at most 16 ms, one frame;
// 50 pages appended one by one (1,000 orders) must reach the list's model as inserted rows only,
// never a reset, and add at most 15 MB of resident memory. Each figure is printed after the run
// with its ratio to its floor.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "core/api/generated/models/orders.h"
#include "core/cache/stale_while_revalidate.h"
#include "core/db/app_database.h"
#include "core/ui/data_table.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/orders/model/orders_list.h"
#include "features/orders/model/orders_screen_model.h"
#include "widget_bench_main.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;

constexpr double kFirstPageFloorMs = 16.0;
constexpr double kMemoryFloorMb = 15.0;
// Also sets the default total in pageText, so the generated pages describe a list of exactly this
// many pages.
constexpr int kPages = 50;

// Names and statuses are both picked by i % 5, so both arrays need at least five entries, and a
// given name always comes with the same status.
const char* const kNames[] = {"রহিম উদ্দিন", "Farhana Akter", "সাবরিনা ইসলাম", "Tanvir Hasan", "মাহমুদা খাতুন"};
const char* const kStatuses[] = {"PENDING", "CONFIRMED", "PROCESSING", "SHIPPED", "DELIVERED"};

// Builds one order from its index alone. Order 21 has id "ord-21", orderNumber "10021", grandTotal
// "521.00", status CONFIRMED, paymentStatus PAID and itemCount 2; as 21 divides by both 3 and 7,
// it also has a shipment and a fraud classification.
Json rowJson(int i) {
  Json row{{"id", "ord-" + std::to_string(i)},
           {"orderNumber", std::to_string(10000 + i)},
           {"grandTotal", std::to_string(500 + i % 9000) + ".00"},
           {"currency", "BDT"},
           {"status", kStatuses[i % 5]},
           {"paymentStatus", i % 2 ? "PAID" : "UNPAID"},
           {"itemCount", 1 + i % 4},
           {"placedAt", "2026-12-15T08:00:00.000Z"},
           {"source", "WEB"},
           {"nextStatuses", Json::array({"CONFIRMED", "CANCELLED"})},
           {"customerName", kNames[i % 5]},
           {"placedOn", "checkout"}};
  // Other rows leave these fields out altogether instead of holding null, so decoding meets both
  // shapes.
  if (i % 3 == 0) {
    row["shipmentStatus"] = "IN_TRANSIT";
    row["courier"] = "PATHAO";
  }
  if (i % 7 == 0) row["fraudClassification"] = "REVIEW";
  return row;
}

// Pages count from 1. With 20 orders a page, page 2 holds orders 20 to 39, so no id appears on two
// pages.
std::string pageText(int page, int total = kPages * kOrdersPageSize) {
  Json data = Json::array();
  for (int i = 0; i < kOrdersPageSize; ++i) data.push_back(rowJson((page - 1) * kOrdersPageSize + i));
  // Rounds up, so a part-filled last page counts: 1,000 orders make 50 pages and 1,001 make 51.
  const int pages = (total + kOrdersPageSize - 1) / kOrdersPageSize;
  return Json{{"data", data},
              {"meta",
               {{"page", page},
                {"limit", kOrdersPageSize},
                {"total", total},
                {"totalPages", pages},
                {"hasNextPage", page < pages},
                {"hasPreviousPage", page > 1}}}}
      .dump();
}

// Reads the resident size that Linux reports for this process. Where the file or its line is
// missing the result is 0, so a difference of two readings is then 0 as well.
double residentMb() {
#ifdef __GLIBC__
  // Hands free heap pages back to the system first, so that memory already released does not show
  // up as growth.
  malloc_trim(0);
#endif
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // The line gives a number of kB after some blanks: "VmRSS: 20480 kB" becomes 20.0.
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

// The benchmarks write here and main reads it for the report. A value of -1 means that the
// benchmark did not run, so its lines are left out. A benchmark that is run again overwrites the
// earlier figures.
struct Figures {
  double firstPageMs = -1;
  int resets = -1;
  int insertSignals = 0;
  int rowsInserted = 0;
  int rowsShown = 0;
  double memoryMb = -1;
} figures;

// The master list as the orders page has it: the kit's table over the orders' columns.
std::unique_ptr<DataTable> masterTable() {
  auto table =
      std::make_unique<DataTable>(new TableModel(ordersColumns()),
                                  DataTableOptions{.rowHeight = kOrderRowHeight, .tickable = true, .header = false});
  table->tableModel()->setStrings(PosStrings(QStringLiteral("en")));
  table->resize(460, 800);
  table->show();
  // Handles the events queued by showing the table now, so that they do not fall into a timed
  // part.
  QApplication::processEvents();
  return table;
}

void BM_CachedFirstPageShown(benchmark::State& state) {
  // Declared before the database, so it is destroyed after it and the directory is not removed
  // while this function still holds the database.
  QTemporaryDir dir;
  auto db = std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("bench.sqlite")));
  const QString key = OrdersQuery().cacheKey();
  // Waits for the write to finish before the loop starts. The loop reads with the same "s-1" and
  // key and uses the result unchecked, so this entry must be there.
  QCoro::waitFor(db->writeJson(QStringLiteral("s-1"), key, QString::fromStdString(pageText(1))));
  const PosStrings strings(QStringLiteral("en"));
  const std::unique_ptr<DataTable> table = masterTable();
  double total = 0;
  for (auto _ : state) {
    // A route change: the page shown before goes, the cached one of the new query comes.
    table->tableModel()->setRows({});
    // Emptying the table and handling its events come before the clock starts, so only the arrival
    // of the cached page is measured.
    QApplication::processEvents();
    const auto start = Clock::now();
    const std::optional<CachedJson> row = QCoro::waitFor(db->readJson(QStringLiteral("s-1"), key));
    const std::optional<Json> object = cache_detail::storedObject(row->json);
    const ListPage<api::AppOrderRowDto> page = ordersPageOf(api::AppOrderPageDto::fromJson(*object));
    table->tableModel()->setRowsOf(page.rows, [&](const api::AppOrderRowDto& r) { return orderTableRow(strings, r); });
    // repaint paints at once, which puts the painting inside the measured time; update would leave
    // it to a later turn of the event loop.
    table->viewport()->repaint();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Gives the library the measured span in place of its own timing, as UseManualTime requires,
    // so the clearing step is left out of its figure too.
    state.SetIterationTime(seconds);
    total += seconds;
  }
  figures.firstPageMs = total * 1000 / double(state.iterations());
}
BENCHMARK(BM_CachedFirstPageShown)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FiftyPagesAppended(benchmark::State& state) {
  const PosStrings strings(QStringLiteral("en"));
  std::vector<std::string> texts;
  // The page texts are generated before the loop; decoding them is part of what is timed.
  for (int p = 1; p <= kPages; ++p) texts.push_back(pageText(p));
  for (auto _ : state) {
    state.PauseTiming();
    // Taken before the table exists, so the growth includes the table itself as well as the orders
    // and their rows.
    const double before = residentMb();
    auto table = masterTable();
    TableModel* model = table->tableModel();
    int resets = 0;
    int inserts = 0;
    int inserted = 0;
    // Connected after the table is built, so signals sent during its setup are not counted.
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
      ++inserts;
      // Both ends are included: rows 20 to 39 make 20.
      inserted += last - first + 1;
    });
    state.ResumeTiming();
    // As the list appends each next page: its rows after the loaded ones, each order once, and
    // the model given the whole list, keeping the rows it has.
    OrdersListState list;
    std::unordered_set<QString> ids;
    for (const std::string& text : texts) {
      const ListPage<api::AppOrderRowDto> page = ordersPageOf(api::AppOrderPageDto::fromJson(Json::parse(text)));
      for (const api::AppOrderRowDto& row : page.rows) {
        // insert reports false in second for an id already seen, so a repeated order is skipped
        // and the first one keeps its place.
        if (ids.insert(row.id).second) list.rows.push_back(row);
      }
      list.page = page.page;
      list.total = page.total;
      // Each page passes the whole list so far: the third call hands over 60 rows, of which 20 are
      // new. The signal counters show whether the model takes them as inserts or as a reset.
      model->setRowsOf(list.rows, [&](const api::AppOrderRowDto& r) { return orderTableRow(strings, r); });
      table->viewport()->repaint();
    }
    state.PauseTiming();
    // Read while the table, the list and the set of ids are all still alive, so all three count
    // towards the growth. The figures of the last of the three iterations are the ones reported.
    figures.memoryMb = residentMb() - before;
    figures.resets = resets;
    figures.insertSignals = inserts;
    figures.rowsInserted = inserted;
    figures.rowsShown = model->rowCount();
    // The table is destroyed while the timer is paused, so its teardown is not part of the result.
    table.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FiftyPagesAppended)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return ivrelt::runWidgetBenchmarks(argc, argv, [] {
    if (figures.firstPageMs >= 0) {
      std::printf(
          "cached first page of %d orders read, decoded, modelled and painted: %.3f ms, %.2f of the %.0f ms floor%s\n",
          kOrdersPageSize, figures.firstPageMs, figures.firstPageMs / kFirstPageFloorMs, kFirstPageFloorMs,
          figures.firstPageMs <= kFirstPageFloorMs ? " (floor met)" : " (FLOOR MISSED)");
    }
    if (figures.resets >= 0) {
      // Fifty pages of 20 new orders come to 1,000 inserted rows. Only the number of resets
      // decides whether this line says the floor is met; the insert counts are there to be read.
      std::printf("%d pages appended: %d rows shown, %d model resets (floor 0), %d inserts of %d rows%s\n", kPages,
                  figures.rowsShown, figures.resets, figures.insertSignals, figures.rowsInserted,
                  figures.resets == 0 ? " (floor met)" : " (FLOOR MISSED)");
      std::printf("%d pages appended: resident memory grew %.1f MB, %.2f of the %.0f MB floor%s\n", kPages,
                  figures.memoryMb, figures.memoryMb / kMemoryFloorMb, kMemoryFloorMb,
                  figures.memoryMb <= kMemoryFloorMb ? " (floor met)" : " (FLOOR MISSED)");
    }
  });
}
