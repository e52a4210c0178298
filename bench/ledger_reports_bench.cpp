// The ledger reports page against the fake service: the time from a page of 50 customers' answer
// reaching the page to its rows and totals row laid out and painted, which must stay within 16 ms,
// one frame; and a view whose report its key figure keeps watched ("Who owes you"), opened again
// from another view, must show at once without a request. Both printed with their floors.
#include <QApplication>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/net/qt_network.h"
#include "core/ui/data_table.h"
#include "core/ui/page_states.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/ledgers/model/ledger_reports.h"
#include "features/ledgers/ui/ledger_reports_screen.h"
#include "features/today/today_fixtures.h"
#include "session_rig.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;
constexpr double kFloorMs = 16.0;
constexpr int kCustomers = 650;
constexpr int kTurns = 12;  // pages 2 to 13, each answered afresh
constexpr char kCustomersPath[] = "/api/v1/app/pos/ledger-reports/customers";
constexpr char kAgingPath[] = "/api/v1/app/pos/ledger-reports/aging/customers";

Json customerRow(int n) {
  const std::string id = std::to_string(n);
  Json row{{"id", "c-" + id},
           {"opening", n % 7 == 0 ? "1500.00" : "0.00"},
           {"bought", std::to_string(500 + n * 13 % 9000) + ".00"},
           {"returned", n % 9 == 0 ? "200.00" : "0.00"},
           {"paid", std::to_string(n * 7 % 500) + ".50"},
           {"closing", std::to_string(n * 11 % 4000) + ".50"},
           {"phone", "0171" + std::string(7 - id.size(), '0') + id},
           {"lastPurchaseAt", "2025-03-01T04:00:00Z"},
           {"lastPaymentAt", "2025-03-02T04:00:00Z"}};
  if (n % 5 != 0) row["name"] = n % 2 == 0 ? "রহিম উদ্দিন " + id : "Fatema Begum " + id;
  return row;
}

test::FakeAnswer customersPage(const test::FakeRequest& r) {
  const int page =
      std::max(1, QUrlQuery(QString::fromStdString(r.query)).queryItemValue(QStringLiteral("page")).toInt());
  Json data = Json::array();
  for (int i = (page - 1) * kLedgerReportLimit; i < std::min(kCustomers, page * kLedgerReportLimit); ++i) {
    data.push_back(customerRow(i + 1));
  }
  return test::FakeAnswer::json({{"from", "2024-12-20T18:00:00.000Z"},
                                 {"to", "2025-03-20T06:00:00.000Z"},
                                 {"data", data},
                                 {"totals",
                                  {{"opening", "1500.00"},
                                   {"bought", "180000.00"},
                                   {"returned", "0.00"},
                                   {"paid", "36000.00"},
                                   {"closing", "144000.00"}}},
                                 {"total", kCustomers},
                                 {"page", page},
                                 {"limit", kLedgerReportLimit}});
}

Json agingJson() {
  Json data = Json::array();
  for (int i = 1; i <= 30; ++i) {
    data.push_back({{"id", "c-" + std::to_string(i)},
                    {"name", "Party " + std::to_string(i)},
                    {"balance", "1000.00"},
                    {"d0", "200.00"},
                    {"d31", "300.00"},
                    {"d61", "200.00"},
                    {"d91", i % 3 == 0 ? "300.00" : "0.00"}});
  }
  return {{"kind", "customers"},
          {"asOf", "2025-03-20T06:00:00.000Z"},
          {"data", data},
          {"totals",
           {{"balance", "30000.00"}, {"d0", "6000.00"}, {"d31", "9000.00"}, {"d61", "6000.00"}, {"d91", "3000.00"}}},
          {"total", 30},
          {"page", 1},
          {"limit", 50}};
}

Json cashJson() {
  const Json day{{"day", "2025-03-03"},      {"salesIn", "500.00"},   {"duesIn", "200.00"}, {"refundsOut", "0.00"},
                 {"suppliersOut", "300.00"}, {"suppliersIn", "0.00"}, {"net", "400.00"}};
  Json totals = day;
  totals["day"] = "";
  return {{"from", "2024-12-20T18:00:00.000Z"},
          {"to", "2025-03-20T06:00:00.000Z"},
          {"days", Json::array({day})},
          {"methods", Json::array()},
          {"totals", totals}};
}

std::size_t requestsTo(const test::SessionRig& rig, const char* path) {
  std::size_t n = 0;
  for (const test::FakeRequest& r : rig.service.requests())
    if (r.path == path) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  net::useNetworkModule(&net::qtNetworkModule());
  registerFonts();
  applyTheme(buildTheme(Brightness::light, false));

  test::SessionRig rig;
  rig.service.on("GET", "/api/v1/app/stream", test::FakeAnswer::eventStream());
  rig.service.on("GET", "/api/v1/app/me/access",
                 test::FakeAnswer::json(
                     {{"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", {"shop.manage"}}}));
  rig.service.on("GET", kCustomersPath, [](const test::FakeRequest& r) { return customersPage(r); });
  rig.service.on("GET", kAgingPath, test::FakeAnswer::json(agingJson()));
  rig.service.on("GET", "/api/v1/app/pos/ledger-reports/aging/suppliers", test::FakeAnswer::json(agingJson()));
  rig.service.on("GET", "/api/v1/app/pos/ledger-reports/cash", test::FakeAnswer::json(cashJson()));
  rig.startSettled({test::fixedPosContext(test::managerContext())});
  test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"})));

  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  window.resize(1366, 900);
  auto* screen = new LedgerReportsScreen(*rig.container, {}, &window);
  screen->resize(window.size());
  window.show();
  TableModel* rows = screen->table(LedgerReportView::customers)->tableModel();
  const auto settledAt = [&](int page) {
    const QString firstId = QStringLiteral("c-%1").arg((page - 1) * kLedgerReportLimit + 1);
    return test::spinUntil([&] { return rows->rowCount() > 0 && rows->idAt(0) == firstId; });
  };
  if (!settledAt(1)) {
    std::fprintf(stderr, "the first page never showed (rows %d, requests %zu)\n", rows->rowCount(),
                 rig.service.requests().size());
    return 1;
  }
  test::drainEvents();

  std::vector<double> figures;
  for (int turn = 0; turn < kTurns; ++turn) {
    const LedgerReportsState next = withReportPage(screen->state(), turn + 2);
    const PartySummaryKey key = partySummaryKey(next);
    Clock::time_point arrived;
    bool told = false;
    double ms = -1;
    // Listened to before the page's own watch and after it, so that one of the two is told
    // before the page takes the answer, whichever order the listeners are told in. After that
    // turn of the event loop the answer is laid out and painted, as the loop would show it.
    const auto onAnswer = [&](const AsyncValue<api::CustomerSummaryDto>& v) {
      if (!v.hasValue() || v.isLoading() || told) return;
      told = true;
      arrived = Clock::now();
      QTimer::singleShot(0, &window, [&] {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.repaint();
        ms = std::chrono::duration<double, std::milli>(Clock::now() - arrived).count();
      });
    };
    const Subscription first = rig.container->listen(ledgerCustomersProvider(key), onAnswer, false);
    screen->set(next);
    const Subscription second = rig.container->listen(ledgerCustomersProvider(key), onAnswer, false);
    if (!test::spinUntil([&] { return ms >= 0; }) || rows->rowCount() != kLedgerReportLimit + 1 ||
        rows->idAt(kLedgerReportLimit) != kReportTotalsId) {
      std::fprintf(stderr, "page %d never showed with its totals row (rows %d)\n", turn + 2, rows->rowCount());
      return 1;
    }
    test::drainEvents();
    figures.push_back(ms);
    if (std::getenv("IVRELT_BENCH_TRACE")) std::fprintf(stderr, "page %d: %.2f ms\n", turn + 2, ms);
  }

  // "Who owes you" is the receivable card's own key: left for the cash view and opened again, it
  // shows without a request, laid out and painted within the same turn.
  screen->set(withReportCard(screen->state(), LedgerReportView::agingCustomers));
  screen->set(withReportCard(screen->state(), LedgerReportView::cash));
  if (!test::spinUntil([&] { return screen->states()->state() == PageState::content; })) {
    std::fprintf(stderr, "the cash view never showed\n");
    return 1;
  }
  test::drainEvents();
  const std::size_t agingBefore = requestsTo(rig, kAgingPath);
  const auto start = Clock::now();
  screen->set(withReportCard(screen->state(), LedgerReportView::agingCustomers));
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  window.repaint();
  const double returnMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const bool shown = screen->states()->state() == PageState::content &&
                     screen->table(LedgerReportView::agingCustomers)->tableModel()->rowCount() == 31;
  test::drainEvents();
  const std::size_t asked = requestsTo(rig, kAgingPath) - agingBefore;

  std::sort(figures.begin(), figures.end());
  double mean = 0;
  for (double f : figures) mean += f;
  mean /= double(figures.size());
  const double worst = figures.back();
  const double median = figures[figures.size() / 2];
  // The median is the page's own cost; the worst page is printed beside it, since on a loaded
  // machine one page in a run may wait for the processor.
  std::printf(
      "ledger reports: a page of 50 customers with its totals row laid out and painted %.2f ms (median of %d pages) "
      "after its answer, %.2f of the %.0f ms floor%s; mean %.2f ms, worst page %.2f ms (%.2f of the floor)\n",
      median, kTurns, median / kFloorMs, kFloorMs, median <= kFloorMs ? " (floor met)" : " (FLOOR MISSED)", mean, worst,
      worst / kFloorMs);
  std::printf(
      "ledger reports: back to \"Who owes you\" from the cash view, its key kept by its card, shown %s in %.2f ms with "
      "%zu requests "
      "(floor 0)%s\n",
      shown ? "with its 30 rows and totals" : "WITHOUT ITS ROWS", returnMs, asked,
      shown && asked == 0 ? " (floor met)" : " (FLOOR MISSED)");
  delete screen;
  return 0;
}
