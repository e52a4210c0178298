// The analytics screen's figures: the profit-and-loss tab with a trend of 366 daily points and
// the fraud tab with 180 days of three series must each be shown within 16 ms of their answer,
// and each of the two line charts must paint within 2 ms. The answers are decoded first and wait
// on a gate until the tab asks for them; a tab's clock runs from the gate's opening to the window
// repainted, a chart's over one repaint of the chart alone. Printed after the run, mean and
// slowest with their ratios to the floor; the program fails when a mean misses its floor.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/access/shop_access.h"
#include "core/providers.h"
#include "core/state/provider_container.h"
#include "core/ui/charts/bar_chart.h"
#include "core/ui/charts/line_chart.h"
#include "core/ui/page_states.h"
#include "demo_analytics.h"
#include "features/analytics/model/analytics_providers.h"
#include "features/analytics/ui/analytics_screen.h"
#include "features/analytics/ui/analytics_tabs.h"
#include "l10n/strings.h"
#include "widget_bench_main.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;

constexpr double kShownFloorMs = 16.0;
constexpr double kChartFloorMs = 2.0;
constexpr int kTrendDays = 366;
constexpr int kFraudDays = 180;
constexpr int kRuns = 21;

ShopAccess analyticsBenchAccess() {
  return ShopAccess(
      api::AppAccessDto::fromJson(Json{{"tenantId", "s-1"},
                                       {"role", "OWNER"},
                                       {"posOnly", false},
                                       {"permissions", {"store.read", "analytics.read", "orders.read"}}}));
}

using Figures = FloorFigures;
Figures pnlShown;
Figures fraudShown;
Figures trendPainted;
Figures fraudPainted;
int trendPoints = 0;
int fraudPoints = 0;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_AnalyticsTabsShownFromTheirAnswers(benchmark::State& state) {
  const api::ReportsOverviewDto pnl = api::ReportsOverviewDto::fromJson(demo::demoPnlJson(kTrendDays, "2026-12-14"));
  const api::FraudAnalyticsDto fraud = api::FraudAnalyticsDto::fromJson(demo::demoFraudJson(kFraudDays, "2026-12-14"));
  setChartAnimations(false);
  int turns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto opened = std::make_shared<QPromise<void>>();
    opened->start();
    auto fraudOpened = std::make_shared<QPromise<void>>();
    fraudOpened->start();
    ProviderContainer container(
        {override(accessProvider, std::optional<ShopAccess>(analyticsBenchAccess())),
         override(clockProvider, auth::Clock([] { return *Instant::parseIso8601(u"2026-12-14T10:00:00+06:00"); })),
         overrideWith(pnlProvider,
                      [opened, pnl](Ref&, const AnalyticsRange&) -> QCoro::Task<api::ReportsOverviewDto> {
                        co_await opened->future();
                        co_return pnl;
                      }),
         overrideWith(fraudReportProvider,
                      [fraudOpened, fraud](Ref&, const int&) -> QCoro::Task<api::FraudAnalyticsDto> {
                        co_await fraudOpened->future();
                        co_return fraud;
                      })});
    container.notifier(analyticsRangeProvider).set(AnalyticsRange::days90);
    QWidget window;
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    window.resize(1366, 800);
    auto* screen = new AnalyticsScreen(container, &window);
    screen->resize(window.size());
    window.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    state.ResumeTiming();

    auto start = Clock::now();
    opened->finish();
    while (screen->pnlTab()->states()->state() != PageState::content) QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    window.repaint();
    const double pnlMs = msSince(start);
    // A chart keeps its drawing for hovers; new data makes it draw afresh, as measured here.
    LineChart* trend = screen->pnlTab()->trend();
    trend->setData(LineChartData(trend->data()));
    start = Clock::now();
    trend->repaint();
    const double trendMs = msSince(start);

    state.PauseTiming();
    screen->chooseTab(AnalyticsTab::fraud);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    state.ResumeTiming();
    start = Clock::now();
    fraudOpened->finish();
    while (screen->fraudTab()->states()->state() != PageState::content) QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    window.repaint();
    const double fraudMs = msSince(start);
    LineChart* chart = screen->fraudTab()->chart();
    chart->setData(LineChartData(chart->data()));
    start = Clock::now();
    chart->repaint();
    const double chartMs = msSince(start);

    state.PauseTiming();
    // The first run also pays for the first look of every kind of widget; it is left out.
    if (++turns > 1) {
      pnlShown.record(pnlMs);
      trendPainted.record(trendMs);
      fraudShown.record(fraudMs);
      fraudPainted.record(chartMs);
    }
    trendPoints = screen->pnlTab()->trend()->data().count;
    fraudPoints = screen->fraudTab()->chart()->data().count;
    delete screen;
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AnalyticsTabsShownFromTheirAnswers)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

}  // namespace

int main(int argc, char** argv) {
  bool met = false;
  const int rc = ivrelt::runWidgetBenchmarks(argc, argv, [&met] {
    if (pnlShown.runs == 0) return;
    std::printf("a trend of %d daily points, a fraud chart of %d days of three series\n", trendPoints, fraudPoints);
    const bool a =
        printFloorFigure("the profit-and-loss tab from its answer to the window painted", pnlShown, kShownFloorMs);
    const bool b = printFloorFigure("the trend chart painted", trendPainted, kChartFloorMs);
    const bool c = printFloorFigure("the fraud tab from its answer to the window painted", fraudShown, kShownFloorMs);
    const bool d = printFloorFigure("the fraud chart painted", fraudPainted, kChartFloorMs);
    met = a && b && c && d;
  });
  return rc != 0 ? rc : (met ? 0 : 1);
}
