// The payments page shown from its answers: a page of 25 payments, the figures of 30 days and an
// open payment with 200 event lines arrive together, and the page must be drawn with all of them
// within 16 ms, one frame. The answers wait on a gate until the page asks for them; the clock
// runs from the gate's opening (the answers decoded, as the client hands them on) to the window
// painted. The mean run is printed after the run with its ratio to the floor, and the slowest.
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
#include <vector>

#include "core/access/shop_access.h"
#include "core/api/generated/models/payments.h"
#include "core/api/generated/models/store.h"
#include "core/state/provider_container.h"
#include "core/ui/screen_elements.h"
#include "core/ui/table_model.h"
#include "features/transactions/model/payments_data.h"
#include "features/transactions/public/gateway_refund.h"
#include "features/transactions/ui/payment_detail_panel.h"
#include "features/transactions/ui/transactions_screen.h"
#include "l10n/strings.h"
#include "widget_bench_main.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;

// Every turn builds a fresh provider container and a window with the screen in it, with the list,
// statistics and detail providers replaced by coroutines that wait on one shared promise.
// Finishing that promise releases them, and the event loop is then turned until the screen's own
// state shows all the answers, after which the window is painted and the clock read. Times are
// gathered in the file-wide figures, which the report in main reads after the run. The screen must
// select the payment and get some turns of the event loop before the promise is finished, or its
// requests would fall inside the measured span.
constexpr double kShownFloorMs = 16.0;
constexpr int kRows = 25;
constexpr int kEvents = 200;

const char* const kProvidersShown[] = {"BKASH", "NAGAD", "SSLCOMMERZ", "STRIPE", "ROCKET"};
const char* const kStatusesShown[] = {"CAPTURED", "FAILED", "PENDING", "AUTHORIZED", "REFUNDED"};

// The row count comes from kRows, the same constant the benchmark waits for. Row i = 1 is p2 with
// the status FAILED, and since statuses repeat every five rows, the i % 5 == 1 test puts the
// failure message on the FAILED rows alone.
std::string listText() {
  Json data = Json::array();
  for (int i = 0; i < kRows; ++i) {
    Json row{{"id", "p" + std::to_string(i + 1)},
             {"orderId", "order-" + std::to_string(5000 + i)},
             {"orderNumber", std::to_string(10400 + i)},
             {"customerName", i % 2 ? "রহিম উদ্দিন" : "Farhana Akter"},
             {"provider", kProvidersShown[i % 5]},
             {"status", kStatusesShown[i % 5]},
             {"sandbox", i % 7 == 0},
             {"attempt", 1},
             {"amount", std::to_string(900 + i * 37) + ".50"},
             {"currency", "BDT"},
             {"providerRef", "TRX" + std::to_string(88000000 + i)},
             {"createdAt", "2025-03-01T04:00:00.000Z"}};
    if (i % 5 == 1) row["failureMessage"] = "Insufficient balance";
    data.push_back(row);
  }
  return Json{{"data", data},
              {"meta",
               {{"page", 1},
                {"limit", 25},
                {"total", 480},
                {"totalPages", 20},
                {"hasNextPage", true},
                {"hasPreviousPage", false}}}}
      .dump();
}

// The figures agree with each other: 90 captured of 120 attempts is 0.75, and 91000 less 1680 in
// fees and 2000 refunded is 87320 net. The totals are five times one provider's figures, so a
// change to the provider list calls for new totals.
std::string statsText() {
  Json byProvider = Json::array();
  for (const char* p : kProvidersShown)
    byProvider.push_back({{"provider", p},
                          {"attempts", 120},
                          {"captured", 90},
                          {"failed", 20},
                          {"abandoned", 10},
                          {"conversionRate", 0.75},
                          {"grossCaptured", "91000.00"},
                          {"fees", "1680.00"},
                          {"refunded", "2000.00"},
                          {"net", "87320.00"}});
  return Json{{"days", 30},
              {"byProvider", byProvider},
              {"totals",
               {{"attempts", 600},
                {"captured", 450},
                {"grossCaptured", "455000.00"},
                {"fees", "8400.00"},
                {"refunded", "10000.00"},
                {"net", "436600.00"}}},
              {"pending", {{"count", 4}, {"oldestSeconds", 2400}}},
              {"series", Json::array()}}
      .dump();
}

// This is the detail of the first row of the list: p1, order 10400, 900.50. Its event count comes
// from kEvents, which the benchmark also waits for.
std::string detailText() {
  Json events = Json::array();
  for (int i = 0; i < kEvents; ++i)
    events.push_back({{"event", i % 3 == 0 ? "payment.captured" : (i % 3 == 1 ? "ipn.retry" : "status.query")},
                      {"at", "2025-03-01T04:00:00Z"},
                      {"attempt", i + 1},
                      {"code", "00"},
                      {"note", nullptr}});
  return Json{
      {"id", "p1"},
      {"order", {{"id", "order-5000"}, {"orderNumber", "10400"}, {"customerName", "Farhana"}, {"phone", "01711"}}},
      {"provider", "BKASH"},
      {"status", "CAPTURED"},
      {"sandbox", false},
      {"attempt", 2},
      {"amount", "900.50"},
      {"currency", "BDT"},
      {"feeAmount", "16.66"},
      {"providerRef", "TRX88000000"},
      {"merchantRef", "CS-10400-2"},
      {"createdAt", "2025-03-01T04:00:00.000Z"},
      {"paidAt", "2025-03-01T04:01:00.000Z"},
      {"events", events},
      {"refunds", Json::array({Json{{"id", "r1"},
                                    {"amount", "100.00"},
                                    {"currency", "BDT"},
                                    {"status", "PROCESSING"},
                                    {"createdAt", "2025-03-02T04:00:00.000Z"}}})}}
      .dump();
}

// The promise is shared because QPromise cannot be copied, while three provider overrides and the
// benchmark all need to hold it. One finish() releases everything that waits on its future.
struct Gate {
  std::shared_ptr<QPromise<void>> promise = std::make_shared<QPromise<void>>();
  Gate() { promise->start(); }
};

struct Figures {
  double slowestMs = -1;
  double sumMs = 0;
  int runs = 0;
  int events = 0;
  int rows = 0;
  // Runs of 10, 14 and 12 ms leave a slowest of 14, a sum of 36 and a count of 3, from which the
  // report takes a mean of 12.
  void record(double ms) {
    slowestMs = std::max(slowestMs, ms);
    sumMs += ms;
    ++runs;
  }
} figures;

ShopAccess benchAccess() {
  return ShopAccess(
      api::AppAccessDto::fromJson(Json{{"tenantId", "s-1"},
                                       {"role", "OWNER"},
                                       {"posOnly", false},
                                       {"permissions", {"payments.read", "payments.refund", "orders.read"}}}));
}

void BM_PaymentsPageShownFromItsAnswers(benchmark::State& state) {
  // The answers are decoded once, ahead of the loop, so parsing is no part of the measured time.
  const api::PaymentListDto list = api::PaymentListDto::fromJson(Json::parse(listText()));
  const api::PaymentStatsDto stats = api::PaymentStatsDto::fromJson(Json::parse(statsText()));
  const api::PaymentDetailDto detail = api::PaymentDetailDto::fromJson(Json::parse(detailText()));
  int turns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Gate gate;
    std::shared_ptr<QPromise<void>> opened = gate.promise;
    // A new container for every turn means no answer is left over from the turn before, so the
    // page has to ask again and wait on this turn's gate.
    ProviderContainer container(
        {override(accessProvider, std::optional<ShopAccess>(benchAccess())), override(currencyProvider, QString("BDT")),
         override(gatewayCatalogueProvider, std::vector<api::GatewayCatalogueEntryDto>{}),
         overrideWith(paymentsListProvider,
                      [opened, list](Ref&, const PaymentsQuery&) -> QCoro::Task<api::PaymentListDto> {
                        // The captures live in the closure, not in the coroutine's frame, and the
                        // answer is read after the wait. The closure must therefore outlive the
                        // suspension; the same holds for the two overrides below.
                        co_await opened->future();
                        co_return list;
                      }),
         overrideWith(paymentStatsProvider,
                      [opened, stats](Ref&, const int&) -> QCoro::Task<api::PaymentStatsDto> {
                        co_await opened->future();
                        co_return stats;
                      }),
         overrideWith(paymentDetailProvider,
                      [opened, detail](Ref&, const QString&) -> QCoro::Task<api::PaymentDetailDto> {
                        co_await opened->future();
                        co_return detail;
                      })});
    QWidget window;
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    window.resize(1366, 800);
    auto* screen = new TransactionsScreen(container, {}, &window);
    screen->resize(window.size());
    window.show();
    // The id must be one the list carries and the detail answers for. The event turns that follow
    // let the page start its requests and reach the gate before the clock runs.
    screen->select(QStringLiteral("p1"));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    state.ResumeTiming();

    const auto start = Clock::now();
    opened->finish();
    // The page counts as shown when the rows, the open payment with its event lines and the first
    // stat card are all there. The panel pointer and its optional view are tested before the
    // events are read, since either may still be empty while the answers are on their way.
    auto shown = [&] {
      PaymentDetailPanel* panel = screen->detailPanel();
      return screen->paymentRows()->rowCount() == kRows && panel != nullptr && panel->view().has_value() &&
             panel->view()->events.size() == static_cast<std::size_t>(kEvents) &&
             screen->statCards().front()->isVisibleTo(screen);
    };
    while (!shown()) QApplication::processEvents();
    // A direct repaint puts a full painting of the window inside the span, whatever the event loop
    // has already painted.
    window.repaint();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    state.PauseTiming();
    // The first run also pays for the first look of every kind of widget, which the app has
    // paid before this page opens; it is left out of the figures.
    if (++turns > 1) figures.record(ms);
    figures.rows = screen->paymentRows()->rowCount();
    figures.events = static_cast<int>(screen->detailPanel()->view()->events.size());
    // The screen goes while the container it was built on and its parent window still exist.
    // Deleting a child takes it off its parent's list, so the window does not delete it a second
    // time. The row and event counts are read before this, as they come from the screen.
    delete screen;
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
// The turn count is fixed at 21, which leaves 20 recorded runs once the first is dropped.
BENCHMARK(BM_PaymentsPageShownFromItsAnswers)->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace

int main(int argc, char** argv) {
  return ivrelt::runWidgetBenchmarks(argc, argv, [] {
    // Without a recorded run the mean would divide by zero; this happens when the benchmark is
    // filtered out.
    if (figures.runs == 0) return;
    const double mean = figures.sumMs / figures.runs;
    // The verdict rests on the mean; the slowest run is printed but does not decide it.
    std::printf(
        "payments page of %d rows with the figures and a payment of %d event lines, from its answers to painted: "
        "mean %.3f ms over %d runs (slowest %.3f ms), %.2f of the %.0f ms floor%s\n",
        figures.rows, figures.events, mean, figures.runs, figures.slowestMs, mean / kShownFloorMs, kShownFloorMs,
        mean <= kShownFloorMs ? " (floor met)" : " (FLOOR MISSED)");
  });
}
