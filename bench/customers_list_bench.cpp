// The customers list grown to 2,000 customers through 50 further pages of 40: each page, from
// its answer's text to the rows painted, must take at most 16 ms, one frame, and reach the
// list's model as inserted rows only, never a reset. The slowest and the mean page are printed
// after the run with their ratio to the floor.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/ui/data_table.h"
#include "core/ui/table_model.h"
#include "features/customers/model/customers_view.h"
#include "features/customers/public/customer_data.h"
#include "widget_bench_main.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;

// An upper limit despite its name: a slowest page of exactly 16 ms still counts as met.
constexpr double kPageFloorMs = 16.0;
constexpr int kPages = 50;

// The first name follows i % 6 and the last name (i / 6) % 6, so the 36 pairs all occur before one
// repeats: i = 7 gives Farhana Akter. Both scripts are mixed, so the painted rows hold Bengali as
// well as Latin text.
const char* const kFirst[] = {"রহিম", "Farhana", "সাবরিনা", "Tanvir", "মাহমুদা", "Arif"};
const char* const kLast[] = {"উদ্দিন", "Akter", "ইসলাম", "Hasan", "খাতুন", "Chowdhury"};

// The row depends on i alone, and its id is unique to i, so no generated customer is dropped as a
// duplicate later. For i = 40 it has 11 orders, 940.00 spent, the phone 01711-100040 and no city.
Json customerRow(int i) {
  Json row{{"id", "cus-" + std::to_string(i)},
           {"status", "ACTIVE"},
           {"ordersCount", 1 + i % 30},
           {"totalSpent", std::to_string(900 + i % 90000) + ".00"},
           {"guest", i % 9 == 0},
           {"createdAt", "2025-03-05T10:00:00.000Z"},
           {"firstName", kFirst[i % 6]},
           {"lastName", kLast[(i / 6) % 6]},
           {"phone", "01711-" + std::to_string(100000 + i)},
           {"lastOrderAt", "2026-12-14T08:00:00.000Z"}};
  // Two rows in three lack the key altogether, so parsing meets both a present and an absent city.
  if (i % 3 == 0) row["city"] = "Dhaka";
  return row;
}

// Pages count from 1. With 40 rows to a page, page 2 holds cus-40 to cus-79, and page 50 is the
// first whose hasNextPage is false.
std::string pageText(int page) {
  Json data = Json::array();
  for (int i = 0; i < kCustomersPageSize; ++i) data.push_back(customerRow((page - 1) * kCustomersPageSize + i));
  const int total = kPages * kCustomersPageSize;
  return Json{{"data", data},
              {"meta",
               {{"page", page},
                {"limit", kCustomersPageSize},
                {"total", total},
                {"totalPages", kPages},
                {"hasNextPage", page < kPages},
                {"hasPreviousPage", page > 1}}}}
      .dump();
}

// Carries the results from the benchmark to the report in main. The -1 values mean that nothing
// has run. slowestMs keeps the worst page over the iterations, while the other fields are
// overwritten and describe the last one.
struct Figures {
  double slowestMs = -1;
  double meanMs = -1;
  int resets = -1;
  int insertSignals = 0;
  int rowsInserted = 0;
  int rowsShown = 0;
} figures;

void BM_TwoThousandCustomersAppended(benchmark::State& state) {
  const PosStrings strings(QStringLiteral("en"));
  const Instant now = Instant::nowUtc();
  // The answers are serialised once, ahead of the loop, so that building the test data never
  // counts towards a page.
  std::vector<std::string> texts;
  for (int p = 1; p <= kPages; ++p) texts.push_back(pageText(p));
  for (auto _ : state) {
    state.PauseTiming();
    auto table = std::make_unique<DataTable>(new TableModel(customerColumns()),
                                             DataTableOptions{.rowHeight = 60, .header = false});
    table->resize(kCustomersListWidth, 800);
    table->show();
    // Handles the events of the first show before the clock starts, so they are not charged to the
    // first page.
    QApplication::processEvents();
    TableModel* model = table->tableModel();
    int resets = 0;
    int inserts = 0;
    int inserted = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    // Both ends of the range are inclusive, hence the + 1: rows 40 to 79 count as 40.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
      ++inserts;
      inserted += last - first + 1;
    });
    state.ResumeTiming();
    // As the list appends each next page: the customers not listed yet after the loaded ones,
    // and the model given the whole list, keeping the rows it has.
    CustomersState list;
    // Lives across all pages of an iteration, because update() is handed the whole list each time
    // and its earlier rows are to be kept.
    CustomerRows tableRows;
    std::unordered_set<QString> ids;
    double slowest = 0;
    double sum = 0;
    for (std::size_t p = 0; p < texts.size(); ++p) {
      // The span opens before the JSON is parsed and closes after the repaint, so parsing,
      // merging, the model's update and painting all count.
      const auto start = Clock::now();
      const ListPage<api::CustomerDto> page =
          customersPageOf(api::GetApiV1AppCustomersResponse::fromJson(Json::parse(texts[p])), static_cast<int>(p) + 1);
      for (const api::CustomerDto& row : page.rows) {
        // insert() reports true only for an id not seen before, so a customer repeated on a later
        // page would be listed once, at its first place.
        if (ids.insert(row.id).second) list.rows.push_back(row);
      }
      list.page = page.page;
      list.total = page.total;
      model->setRows(tableRows.update(strings, list.rows, QStringLiteral("BDT"), now));
      // repaint() paints before it returns, whereas update() would only queue the painting and
      // leave it out of the measured span.
      table->viewport()->repaint();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      slowest = std::max(slowest, ms);
      sum += ms;
    }
    state.PauseTiming();
    figures.slowestMs = std::max(figures.slowestMs, slowest);
    figures.meanMs = sum / kPages;
    figures.resets = resets;
    figures.insertSignals = inserts;
    figures.rowsInserted = inserted;
    // The model was obtained from the table, so its row count is read before the table is
    // destroyed.
    figures.rowsShown = model->rowCount();
    table.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TwoThousandCustomersAppended)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return ivrelt::runWidgetBenchmarks(argc, argv, [] {
    // Still -1 when the benchmark did not run, for instance because a filter on the command line
    // left it out; there is then nothing to report.
    if (figures.resets < 0) return;
    std::printf(
        "%d pages of %d customers appended: %d rows shown, %d model resets (floor 0), %d inserts of %d rows%s\n",
        kPages, kCustomersPageSize, figures.rowsShown, figures.resets, figures.insertSignals, figures.rowsInserted,
        figures.resets == 0 ? " (floor met)" : " (FLOOR MISSED)");
    std::printf(
        "a page appended from its answer to the rows painted: slowest %.3f ms, mean %.3f ms, %.2f of the %.0f "
        "ms floor%s\n",
        figures.slowestMs, figures.meanMs, figures.slowestMs / kPageFloorMs, kPageFloorMs,
        figures.slowestMs <= kPageFloorMs ? " (floor met)" : " (FLOOR MISSED)");
  });
}
