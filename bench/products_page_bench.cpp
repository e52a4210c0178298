// The products page: a page of 25 rows with thumbnails shown from its answer (rows, view, the
// whole list frame painted) must take at most 16 ms on the UI thread; a picture that arrives
// afterwards must repaint its own row alone. Each figure is printed after the run with its ratio
// to its floor.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <memory>
#include <vector>

#include "core/api/generated/models/catalogue.h"
#include "core/state/async_value.h"
#include "core/ui/data_table.h"
#include "core/ui/image_loader.h"
#include "core/ui/list_frame.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/products/model/products_list.h"
#include "widget_bench_main.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;

constexpr double kPageFloorMs = 16.0;

api::AppProductPageDto page(int number) {
  api::AppProductPageDto out;
  for (int i = 0; i < kProductsPageSize; ++i) {
    const int n = number * kProductsPageSize + i;
    api::AppProductRowDto row;
    row.id = QStringLiteral("p-%1").arg(n);
    row.name = i % 2 == 0 ? QStringLiteral("ভোল্ট্রা পাওয়ার ব্যাংক ১০০০০ mAh (Power Bank %1)").arg(n)
                          : QStringLiteral("Cotton panjabi, size L %1").arg(n);
    row.status = i % 5 == 0 ? QStringLiteral("DRAFT") : QStringLiteral("ACTIVE");
    row.priceMin = QStringLiteral("1850.00");
    row.priceMax = i % 3 == 0 ? QStringLiteral("2450.00") : QStringLiteral("1850.00");
    row.currency = QStringLiteral("BDT");
    row.variantCount = i % 3 == 0 ? 3 : 1;
    row.thumbUrl = QStringLiteral("https://cdn.shop.invalid/p/%1.jpg").arg(n);
    if (i % 4 != 0) row.stock = i;
    row.unitsSold = i * 3;
    out.data.push_back(row);
  }
  out.meta.page = number + 1;
  out.meta.limit = kProductsPageSize;
  out.meta.total = 400;
  out.meta.totalPages = 16;
  return out;
}

struct Figures {
  double pageMs = -1;
  double worstMs = 0;
  int rowsRepainted = -1;
} figures;

void BM_ShowAPageOf25(benchmark::State& state) {
  const PosStrings strings(QStringLiteral("en"));
  // No picture is fetched: the loader is asked, as the page asks it, and draws placeholders.
  ImageLoader pictures({.inFlight = 0});
  auto* model = new TableModel(productsColumns());
  ListFrame frame(model, {.table = {.rowHeight = 60, .tickable = true, .keepTicks = true}});
  frame.table()->setPictures(&pictures);
  frame.resize(1366, 860);
  frame.show();
  QApplication::processEvents();
  const std::vector<api::AppProductPageDto> pages{page(0), page(1)};
  const api::ProductStatsDto stats;
  int turn = 0;
  double total = 0;
  for (auto _ : state) {
    const api::AppProductPageDto& answer = pages[std::size_t(++turn % 2)];
    const AsyncValue<api::AppProductPageDto> value = AsyncValue<api::AppProductPageDto>::data(answer);
    const auto start = Clock::now();
    model->setRowsOf(answer.data, [&](const api::AppProductRowDto& row) { return productTableRow(strings, row); });
    ProductsListInput input;
    input.page = &value;
    input.stats = &stats;
    input.currency = QStringLiteral("BDT");
    frame.setView(productsListView(strings, ProductsQuery().atPage(turn % 2 + 1), input));
    // Laid out and painted now, on this thread, as the event loop would show the answer.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    frame.repaint();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    figures.worstMs = std::max(figures.worstMs, seconds * 1000);
  }
  figures.pageMs = total * 1000 / double(state.iterations());

  // A picture arriving: only the rows that show it are painted again. The last page's own
  // repaints are let through first.
  for (int settle = 0; settle < 5; ++settle) {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
  }
  frame.table()->painter()->resetPainted();
  emit pictures.arrived(pages[std::size_t(turn % 2)].data[7].thumbUrl.value());
  QApplication::processEvents();
  figures.rowsRepainted = int(frame.table()->painter()->paintedRows().size());
}
BENCHMARK(BM_ShowAPageOf25)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return ivrelt::runWidgetBenchmarks(argc, argv, [] {
    if (figures.pageMs >= 0) {
      std::printf(
          "products page of %d rows with thumbnails shown from its answer: %.3f ms (worst %.3f ms), %.2f of "
          "the %.0f ms floor%s\n",
          kProductsPageSize, figures.pageMs, figures.worstMs, figures.pageMs / kPageFloorMs, kPageFloorMs,
          figures.pageMs <= kPageFloorMs ? " (floor met)" : " (FLOOR MISSED)");
    }
    if (figures.rowsRepainted >= 0) {
      std::printf("a picture arriving: %d row(s) painted, %.0f of the 1 allowed%s\n", figures.rowsRepainted,
                  double(figures.rowsRepainted), figures.rowsRepainted == 1 ? " (floor met)" : " (FLOOR MISSED)");
    }
  });
}
