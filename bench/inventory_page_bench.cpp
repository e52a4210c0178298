// The inventory page: a page of 50 stock rows with thumbnails shown from its answer (rows, view,
// the whole list frame painted) must take at most 16 ms on the UI thread; the reload after an
// adjustment, one row changed, must update that row alone without resetting the model. Each
// figure is printed after the run with its ratio to its floor.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <memory>
#include <vector>

#include "core/api/generated/models/inventory.h"
#include "core/state/async_value.h"
#include "core/ui/data_table.h"
#include "core/ui/image_loader.h"
#include "core/ui/list_frame.h"
#include "core/ui/table_model.h"
#include "features/inventory/model/inventory_providers.h"
#include "features/inventory/model/stock_rows.h"
#include "widget_bench_main.h"

namespace {

using namespace ivrelt;
using namespace ivrelt::inventory;
using Clock = std::chrono::steady_clock;

// Held against the mean over the iterations; the worst single showing is only printed beside it.
constexpr double kPageFloorMs = 16.0;

// Each value follows from n alone, so a page can be built again exactly and rows differ from their
// neighbours. Row 57 gets quantity 1, nothing reserved and 1 available; row 10 gets quantity 3, 1
// reserved and 2 available.
api::StockLevelDto stockRow(int n) {
  api::StockLevelDto level;
  level.id = QStringLiteral("lvl-%1").arg(n);
  level.variantId = QStringLiteral("v-%1").arg(n);
  // Integer division gives three rows in a run the same product, as its variants: rows 0, 1 and 2
  // are all p-0.
  level.productId = QStringLiteral("p-%1").arg(n / 3);
  level.productName = n % 2 == 0 ? QStringLiteral("ভোল্ট্রা পাওয়ার ব্যাংক ১০০০০ mAh (Power Bank %1)").arg(n)
                                 : QStringLiteral("Cotton panjabi %1").arg(n);
  level.variantName = QStringLiteral("Size L");
  level.sku = QStringLiteral("PAN-%1").arg(n);
  level.locationId = n % 4 == 0 ? QStringLiteral("loc-2") : QStringLiteral("loc-1");
  level.locationName = n % 4 == 0 ? QStringLiteral("Back store") : QStringLiteral("Main shop");
  level.quantity = n % 7;
  level.reserved = n % 5 == 0 ? 1 : 0;
  // Quantity less reserved, which falls to -1 where n divides by both 7 and 5, as in row 35.
  level.available = n % 7 - (n % 5 == 0 ? 1 : 0);
  level.trackInventory = n % 9 != 0;
  level.lowStockThreshold = 5;
  // Judged on the quantity, not on what is available: row 20 has 6 in stock and 5 available, and
  // is not low.
  level.isLowStock = n % 7 <= 5;
  level.price = QStringLiteral("1850.00");
  level.costPrice = QStringLiteral("1200.00");
  level.currency = QStringLiteral("BDT");
  level.imageUrl = QStringLiteral("https://cdn.shop.invalid/v/%1.jpg").arg(n);
  return level;
}

// The number counts from 0 while meta.page counts from 1. The ids of two pages never overlap: with
// a limit of 50, page 1 starts at lvl-50. The totals are written out for that limit (400 rows on 8
// pages) and do not follow it.
api::GetApiV1AppInventoryResponse stockPage(int number) {
  api::GetApiV1AppInventoryResponse out;
  std::vector<api::StockLevelDto> rows;
  for (int i = 0; i < kStockPageLimit; ++i) rows.push_back(stockRow(number * kStockPageLimit + i));
  out.data = rows;
  api::PaginationMetaDto meta;
  meta.page = number + 1;
  meta.limit = kStockPageLimit;
  meta.total = 400;
  meta.totalPages = 8;
  out.meta = meta;
  return out;
}

// Filled by the benchmark and read by the printer in main. A figure still at -1 was never
// measured, so a run that filters the benchmark out prints no line for it.
struct Figures {
  double pageMs = -1;
  double worstMs = 0;
  int rowsPainted = -1;
  int resets = -1;
} figures;

// Takes the one-based page number. Both the timed showings and the reload go through here, so they
// differ only in the answer given. The view is handed the address of a local value, which lives no
// longer than this call.
void show(const PosStrings& strings, TableModel* model, ListFrame& frame,
          const api::GetApiV1AppInventoryResponse& answer, int page) {
  const AsyncValue<api::GetApiV1AppInventoryResponse> value =
      AsyncValue<api::GetApiV1AppInventoryResponse>::data(answer);
  model->setRowsOf(*answer.data, [&](const api::StockLevelDto& level) { return stockTableRow(strings, level, true); });
  frame.setView(inventoryListView(strings, InventoryQuery{.page = page}, {.page = &value, .currency = "BDT"}));
}

void BM_ShowAPageOf50(benchmark::State& state) {
  const PosStrings strings(QStringLiteral("en"));
  // No picture is fetched: the loader is asked, as the page asks it, and draws placeholders.
  ImageLoader pictures({.inFlight = 0});
  auto* model = new TableModel(stockColumns());
  ListFrame frame(model, {.table = {.rowHeight = 56}});
  // The loader is declared before the frame and so destroyed after it; the table's pointer to it
  // stays valid for the frame's whole life.
  frame.table()->setPictures(&pictures);
  frame.resize(1366, 860);
  frame.show();
  // The first showing of the window is dealt with here, outside the timed loop.
  QApplication::processEvents();
  const std::vector<api::GetApiV1AppInventoryResponse> pages{stockPage(0), stockPage(1)};
  int turn = 0;
  double total = 0;
  for (auto _ : state) {
    // The two pages take turns, so each iteration replaces all the rows with others. The first one
    // shows pages[1], as page 2.
    const api::GetApiV1AppInventoryResponse& answer = pages[std::size_t(++turn % 2)];
    const auto start = Clock::now();
    show(strings, model, frame, answer, turn % 2 + 1);
    // Laid out and painted now, on this thread, as the event loop would show the answer.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Paints before it returns, where update() would only queue the paint and leave it out of the
    // time.
    frame.repaint();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    figures.worstMs = std::max(figures.worstMs, seconds * 1000);
  }
  // The library may call this function several times with growing iteration counts: the mean is
  // that of the last call, the worst that of all calls.
  figures.pageMs = total * 1000 / double(state.iterations());

  // The reload after an adjustment: the same page with one row's figures changed.
  for (int settle = 0; settle < 5; ++settle) {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
  }
  // The index of the page the loop showed last. Reloading the other one would change every row.
  const int shownPage = turn % 2;
  api::GetApiV1AppInventoryResponse reloaded = pages[std::size_t(shownPage)];
  std::vector<api::StockLevelDto> rows = *reloaded.data;
  // Both figures rise by 3, which keeps the reserved count between them true. On the second page
  // this is row 57, going from 1 to 4.
  rows[7].quantity = rows[7].quantity.toInt() + 3;
  rows[7].available = rows[7].available.toInt() + 3;
  reloaded.data = rows;
  int resets = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
  // Removed rows count as resets too, so a model that swapped rows out instead of updating them
  // would miss the floor.
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&resets] { ++resets; });
  frame.table()->painter()->resetPainted();
  show(strings, model, frame, reloaded, shownPage + 1);
  // Paints only what the model's change marked as dirty; a repaint() here would paint every row in
  // view and spoil the count.
  QApplication::processEvents();
  figures.rowsPainted = int(frame.table()->painter()->paintedRows().size());
  figures.resets = resets;
}
BENCHMARK(BM_ShowAPageOf50)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return ivrelt::runWidgetBenchmarks(argc, argv, [] {
    if (figures.pageMs >= 0) {
      std::printf(
          "inventory page of %d rows with thumbnails shown from its answer: %.3f ms (worst %.3f ms), %.2f of "
          "the %.0f ms floor%s\n",
          kStockPageLimit, figures.pageMs, figures.worstMs, figures.pageMs / kPageFloorMs, kPageFloorMs,
          figures.pageMs <= kPageFloorMs ? " (floor met)" : " (FLOOR MISSED)");
    }
    if (figures.rowsPainted >= 0) {
      std::printf("the reload after an adjustment: %d row(s) painted, %d model reset(s), of 1 and 0 allowed%s\n",
                  figures.rowsPainted, figures.resets,
                  figures.rowsPainted == 1 && figures.resets == 0 ? " (floor met)" : " (FLOOR MISSED)");
    }
  });
}
