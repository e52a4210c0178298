// The shop reports page shown from its answers: a sales report of a year and a day (366 daily
// points) with 200 top products, beside the shelf and stock-age reports, must be drawn within
// 16 ms, one frame; the day bars of that report must paint within 2 ms. The answers are decoded
// first and wait on a gate until the page asks for them; the page's clock runs from the gate's
// opening (the answers handed on as the client would) to the window repainted, the bars' clock
// over one repaint of the page's own day chart. Both are printed after the run, mean and slowest
// with their ratios to the floor, and the program fails when the mean of either misses it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFuture>
#include <QPromise>
#include <QScrollArea>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/access/shop_access.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/shop_reports.h"
#include "core/list/shop_floor_providers.h"
#include "core/state/provider_container.h"
#include "core/ui/charts/bar_chart.h"
#include "core/ui/data_table.h"
#include "core/ui/page_states.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/shop_floor/model/shop_reports.h"
#include "features/shop_floor/ui/reports_screen.h"
#include "l10n/strings.h"
#include "widget_bench_main.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;

constexpr double kShownFloorMs = 16.0;
constexpr double kBarsFloorMs = 2.0;
constexpr int kDays = 366;
constexpr int kProducts = 200;
constexpr int kRuns = 21;

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kNames[] = {"Loose tea", "মিনিকেট চাল", "Mustard oil 1 L", "Kurta",    "মসুর ডাল",
                              "Soap bar",  "Biscuits",    "চিনি 1 kg",       "Umbrella", "Shawl"};

Json point(const std::string& key, const std::string& label, int count, int amount) {
  return Json{{"key", key}, {"label", label}, {"count", count}, {"amount", std::to_string(amount) + ".00"}};
}

Json points(const char* prefix, const std::vector<std::string>& labels, int base) {
  Json out = Json::array();
  for (std::size_t i = 0; i < labels.size(); ++i)
    out.push_back(
        point(prefix + std::to_string(i), labels[i], 3 + static_cast<int>(i), base + 731 * static_cast<int>(i % 7)));
  return out;
}

std::string salesText() {
  Json days = Json::array();
  for (int i = 0; i < kDays; ++i) {
    // A working year: quieter Fridays, a busy month before the festival, one closed day.
    const int amount = i == 100 ? 0 : 8000 + 37 * (i % 29) + (i % 7 == 4 ? -5000 : 0) + (i > 300 ? 6000 : 0);
    days.push_back(point("2025-" + std::to_string(i), std::to_string(1 + i % 28) + " " + kMonths[(i / 31) % 12],
                         40 + i % 13, amount));
  }
  std::vector<std::string> hours;
  for (int h = 0; h < 24; ++h) hours.push_back(std::to_string(h) + ":00");
  Json tops = Json::array();
  for (int i = 0; i < kProducts; ++i) {
    Json p{{"name", std::string(kNames[i % 10]) + " " + std::to_string(i + 1)},
           {"units", 900 - 4 * i},
           {"revenue", std::to_string(240000 - 1100 * i) + ".50"}};
    // Loose goods sold by weight have no product, and some products have no cost.
    if (i % 9 != 4) p["productId"] = "p-" + std::to_string(i + 1);
    if (i % 5 != 2) p["profit"] = std::to_string(36000 - 150 * i) + ".25";
    tops.push_back(p);
  }
  return Json{{"orders", 15230},
              {"gross", "3185000.00"},
              {"discounts", "41000.00"},
              {"refunded", "12500.50"},
              {"tax", "0.00"},
              {"net", "3131499.50"},
              {"uncostedLines", 37},
              {"expenses", "284000.00"},
              {"byDay", days},
              {"byHour", points("h", hours, 12000)},
              {"byCashier", points("u", {"Rahim", "করিম", "Farhana", "Sumon"}, 600000)},
              {"byTender", points("t", {"CASH", "BKASH", "NAGAD", "CARD", "DUE", "ZAP"}, 400000)},
              {"expensesByCategory", points("e", {"Rent", "বিদ্যুৎ", "Wages", "Transport"}, 40000)},
              {"byRegister", points("r", {"Front till", "Back till", "Counter 3"}, 900000)},
              {"byCategory", points("c", {"Groceries", "Clothing", "পানীয়", "Household", "Snacks", "Spices"}, 300000)},
              {"topProducts", tops},
              {"currency", "BDT"},
              {"grossProfit", "612000.00"},
              {"marginPercent", 19.54},
              {"netProfit", "328000.00"}}
      .dump();
}

Json stockRow(int i, bool dead) {
  Json row{{"variantId", "v-" + std::to_string(i)},
           {"name", std::string(kNames[i % 10]) + " " + std::to_string(i)},
           {"sku", "SKU-" + std::to_string(1000 + i)},
           {"onHand", 3 + i % 5},
           {"available", 2 + i % 4},
           {"incoming", i % 3 == 0 ? 12 : 0}};
  if (i % 2 == 0) row["label"] = "Red / M";
  if (dead) {
    row["lastSoldAt"] = "2026-08-01T06:00:00.000Z";
    row["costValue"] = std::to_string(1200 + 10 * i) + ".00";
  } else {
    row["reorderPoint"] = 10;
  }
  return row;
}

std::string stockText() {
  Json reorder = Json::array();
  Json dead = Json::array();
  for (int i = 0; i < 25; ++i) {
    reorder.push_back(stockRow(i, false));
    dead.push_back(stockRow(100 + i, true));
  }
  return Json{{"skus", 1840},   {"units", 42100},     {"costValue", "2650000.00"}, {"retailValue", "3890000.00"},
              {"uncosted", 12}, {"reorder", reorder}, {"deadStock", dead},         {"currency", "BDT"}}
      .dump();
}

std::string ageText() {
  Json oldest = Json::array();
  Json uncosted = Json::array();
  for (int i = 0; i < 20; ++i) {
    oldest.push_back(Json{{"variantId", "v-" + std::to_string(i)},
                          {"productId", "p-" + std::to_string(i)},
                          {"name", std::string(kNames[i % 10]) + " " + std::to_string(i)},
                          {"sku", "OLD-" + std::to_string(i)},
                          {"units", 10 + i},
                          {"value", std::to_string(9000 - 100 * i) + ".00"},
                          {"days", 400 - 7 * i}});
    uncosted.push_back(Json{{"variantId", "u-" + std::to_string(i)},
                            {"productId", "q-" + std::to_string(i)},
                            {"name", std::string(kNames[(i + 3) % 10]) + " " + std::to_string(i)},
                            {"sku", "NC-" + std::to_string(i)},
                            {"units", 5 + i}});
  }
  return Json{{"stockValue", "2650000.00"},
              {"units", 42100},
              {"aging", Json::array({Json{{"bucket", "0-30"}, {"units", 26000}, {"value", "1600000.00"}},
                                     Json{{"bucket", "31-60"}, {"units", 9000}, {"value", "550000.00"}},
                                     Json{{"bucket", "61-90"}, {"units", 4100}, {"value", "300000.00"}},
                                     Json{{"bucket", "90+"}, {"units", 3000}, {"value", "200000.00"}}})},
              {"oldest", oldest},
              {"uncosted", uncosted}}
      .dump();
}

// The counter context of a manager, there at once.
class BenchPosContext : public PosContextController {
 public:
  QCoro::Task<PosContext> build() override {
    PosContext context;
    context.tenantId = QStringLiteral("s-1");
    context.permissions = {QStringLiteral("shop.read"), QStringLiteral("shop.manage")};
    co_return context;
  }
};

ShopAccess benchAccess() {
  return ShopAccess(api::AppAccessDto::fromJson(
      Json{{"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", {"shop.read", "shop.manage"}}}));
}

using Figures = FloorFigures;
Figures shownFigures;
Figures barsFigures;
int shownBars = 0;
int shownProducts = 0;
bool barsInView = true;

void BM_ShopReportsShownFromTheirAnswers(benchmark::State& state) {
  const api::SalesReportDto sales = api::SalesReportDto::fromJson(Json::parse(salesText()));
  const api::StockReportDto stock = api::StockReportDto::fromJson(Json::parse(stockText()));
  const api::LotsReportDto age = api::LotsReportDto::fromJson(Json::parse(ageText()));
  // The bars stand at their heights in the frame measured, as they do once grown.
  setChartAnimations(false);
  int turns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto opened = std::make_shared<QPromise<void>>();
    opened->start();
    ProviderContainer container(
        {override(accessProvider, std::optional<ShopAccess>(benchAccess())),
         override(shopTodayProvider, std::function<QDate()>([] { return QDate(2026, 12, 14); })),
         overrideWith(posContextProvider, [] { return std::make_shared<BenchPosContext>(); }),
         overrideWith(salesReportProvider,
                      [opened, sales](Ref&, const SalesReportKey&) -> QCoro::Task<api::SalesReportDto> {
                        co_await opened->future();
                        co_return sales;
                      }),
         overrideWith(stockReportProvider,
                      [opened, stock](Ref&) -> QCoro::Task<api::StockReportDto> {
                        co_await opened->future();
                        co_return stock;
                      }),
         overrideWith(stockAgeProvider, [opened, age](Ref&) -> QCoro::Task<api::LotsReportDto> {
           co_await opened->future();
           co_return age;
         })});
    QWidget window;
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    window.resize(1366, 800);
    auto* screen = new ReportsScreen(container, {}, &window);
    screen->resize(window.size());
    window.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    state.ResumeTiming();

    const auto start = Clock::now();
    opened->finish();
    auto shown = [&] {
      return screen->salesStates()->state() == PageState::content &&
             screen->stockStates()->state() == PageState::content &&
             screen->ageStates()->state() == PageState::content &&
             screen->dayBars()->bars().size() == static_cast<std::size_t>(kDays) &&
             screen->topProducts().table->table()->model()->rowCount() == kProducts;
    };
    while (!shown()) QApplication::processEvents();
    // The layouts the answers changed settle before the frame, as the event loop would have it.
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    window.repaint();
    const double shownMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    // Brought wholly into view first, as the user scrolls to it, so the whole chart is painted.
    BarChart* bars = screen->dayBars();
    screen->findChild<QScrollArea*>(QStringLiteral("reportsScroller"))->ensureWidgetVisible(bars, 0, 0);
    QApplication::processEvents();
    const auto barsStart = Clock::now();
    bars->repaint();
    const double barsMs = std::chrono::duration<double, std::milli>(Clock::now() - barsStart).count();

    state.PauseTiming();
    // The first run also pays for the first look of every kind of widget, which the app has
    // paid before this page opens; it is left out of the figures.
    if (++turns > 1) {
      shownFigures.record(shownMs);
      barsFigures.record(barsMs);
    }
    shownBars = static_cast<int>(bars->barGeometry().size());
    shownProducts = screen->topProducts().table->table()->model()->rowCount();
    // The bars' figure means the whole chart only while none of it lies outside the window.
    barsInView = barsInView && bars->visibleRegion().boundingRect() == bars->rect();
    delete screen;
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShopReportsShownFromTheirAnswers)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

}  // namespace

int main(int argc, char** argv) {
  bool met = false;
  const int rc = ivrelt::runWidgetBenchmarks(argc, argv, [&met] {
    if (shownFigures.runs == 0) return;
    std::printf("shop reports of %d daily points and %d top products, the day chart %s\n", shownBars, shownProducts,
                barsInView ? "wholly in view" : "PARTLY OUT OF VIEW");
    const bool page = printFloorFigure("the page from its answers to the window painted", shownFigures, kShownFloorMs);
    const bool chart = printFloorFigure("the day bars painted", barsFigures, kBarsFloorMs);
    met = page && chart;
  });
  return rc != 0 ? rc : (met ? 0 : 1);
}
