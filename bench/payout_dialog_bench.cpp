// The courier payout dialog over a courier holding 2,000 parcels: shown (made, laid out and
// painted) within 100 ms, and one parcel ticked (the decimal sum of the picked dues in the amount
// field, repainted) within 16 ms, one frame. Each figure is printed after the run with its ratio
// to its floor.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <chrono>
#include <memory>
#include <string>

#include "core/screen/invalidator.h"
#include "core/state/provider_container.h"
#include "core/ui/data_table.h"
#include "core/ui/feedback.h"
#include "features/accounts/model/accounts_commands.h"
#include "features/accounts/model/accounts_providers.h"
#include "features/accounts/ui/money_panels.h"
#include "widget_bench_main.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;

// Two benchmarks open the payout dialog on the same courier, taken from a rig that is built once
// and holds the container and commands the dialog needs. The first makes a new dialog every turn;
// the second keeps one open and toggles a different parcel every turn. Both time themselves,
// report the span as manual time and add it to a file-wide Span, from which main prints the best
// and slowest runs.
constexpr int kParcels = 2000;
constexpr double kShowFloorMs = 100;
constexpr double kTickFloorMs = 16;

api::CourierCashDto bigCourier() {
  Json parcels = Json::array();
  for (int i = 0; i < kParcels; ++i) {
    const std::string id = "sh-" + std::to_string(i);
    // The fraction runs from 10 to 99, so it has two digits without padding: parcel 95 owes 195.15
    // and parcel 905 owes 105.15.
    const std::string due = std::to_string(100 + i % 900) + "." + std::to_string(10 + i % 90);
    parcels.push_back({{"shipmentId", id},
                       {"orderId", "o-" + id},
                       {"orderNumber", std::to_string(10000 + i)},
                       {"codAmount", due},
                       {"charge", "60.00"},
                       {"due", due},
                       {"ageDays", i % 30},
                       {"trackingNumber", "TRK" + std::to_string(i)}});
  }
  return api::CourierCashDto::fromJson(Json{
      {"provider", "pathao"}, {"name", "Pathao"}, {"balance", "0.00"}, {"parcels", kParcels}, {"unsettled", parcels}});
}

// Members are built in the order they are declared, not the order of the initialiser list. The
// container, invalidator and feedback must stay declared above the commands, which are made from
// them.
struct Rig {
  Rig()
      : container({override(accountsMoneyAccountsProvider, std::vector<api::MoneyAccountDto>{})}),
        invalidator(container),
        feedback(nullptr),
        commands(AccountsDeps{.client = nullptr,
                              .invalidator = invalidator,
                              .feedback = feedback,
                              .today = {},
                              .scheduler = nullptr,
                              .clock = {},
                              .services = nullptr},
                 nullptr) {}
  ProviderContainer container;
  ContainerInvalidator invalidator;
  WidgetFeedback feedback;
  AccountsCommands commands;
  api::CourierCashDto courier = bigCourier();
};

// Built at the first call rather than at program start, then shared by both benchmarks until the
// program ends.
Rig& rig() {
  static Rig r;
  return r;
}

// Minus one means no run yet, so the first time sets both ends. Times of 12, 9 and 15 ms give a
// best of 9 and a worst of 15.
struct Span {
  double best = -1;
  double worst = -1;
  void add(double ms) {
    if (best < 0 || ms < best) best = ms;
    if (ms > worst) worst = ms;
  }
};
Span showMs;
Span tickMs;

void BM_PayoutDialogShown(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    auto dialog =
        std::make_unique<PayoutDialog>(rig().container, &rig().commands, rig().courier, QStringLiteral("BDT"));
    dialog->resize(600, 720);
    dialog->show();
    QApplication::processEvents();
    dialog->repaint();
    // The time is read while the dialog still exists, so destroying it at the end of the turn is
    // not counted.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    showMs.add(ms);
    state.SetIterationTime(ms / 1000);
  }
}
BENCHMARK(BM_PayoutDialogShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PayoutTick(benchmark::State& state) {
  PayoutDialog dialog(rig().container, &rig().commands, rig().courier, QStringLiteral("BDT"));
  dialog.resize(600, 720);
  dialog.show();
  QApplication::processEvents();
  int n = 0;
  for (auto _ : state) {
    // Seven shares no factor with 2000, so ids do not repeat until all parcels have been used. The
    // 50 turns go from sh-0 and sh-7 up to sh-343, and no turn undoes an earlier toggle.
    const QString id = QStringLiteral("sh-%1").arg((n++ * 7) % kParcels);
    const auto start = Clock::now();
    dialog.parcels()->toggleTick(id);
    dialog.repaint();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    tickMs.add(ms);
    state.SetIterationTime(ms / 1000);
    // Reading the amount comes after the clock has stopped, so it adds nothing to the figure.
    benchmark::DoNotOptimize(dialog.amount()->text());
  }
}
BENCHMARK(BM_PayoutTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  return ivrelt::runWidgetBenchmarks(argc, argv, [] {
    // The slowest run against the floor: each must meet it.
    std::printf("payout dialog with %d parcels shown: best %.2f ms, slowest %.2f ms (floor %.0f ms, ratio %.2f)\n",
                kParcels, showMs.best, showMs.worst, kShowFloorMs, showMs.worst / kShowFloorMs);
    // A slowest tick of 8 ms prints a ratio of 0.50; a ratio above 1 is over the floor.
    std::printf("one parcel ticked, amount updated: best %.2f ms, slowest %.2f ms (floor %.0f ms, ratio %.2f)\n",
                tickMs.best, tickMs.worst, kTickFloorMs, tickMs.worst / kTickFloorMs);
  });
}
