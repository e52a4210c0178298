// The party ledger panel's table: a statement page of 100 lines (six items and a remark each)
// decoded from its answer, made into rows and painted must take at most 16 ms, one frame; the next
// page replaces the rows in the same table, never a model reset. Printed after the run with the
// ratio to the floor.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/ui/data_table.h"
#include "core/ui/table_model.h"
#include "features/ledgers/model/party_ledger_view.h"
#include "widget_bench_main.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;

// Two statement answers are written as JSON text once, then every turn of the benchmark parses one
// of them, turns it into a view, hands its rows to the model and repaints. The turn's time goes to
// the benchmark library as manual time and is also summed here. The mean and the count of model
// resets pass through the file-wide figures to the report that main hands to the runner, so the
// benchmark has to run before the report has anything to print.
constexpr double kPageFloorMs = 16.0;
const char* const kKinds[] = {"SALE", "DUE_PAYMENT", "RETURN", "ADJUST", "PAID_AT_SALE"};

// Lines are numbered across pages, so the two pages share no line id and each change brings
// different rows. For page 2 and i = 3, n is 103: the id is line-103, the kind is ADJUST (103 % 5
// = 3), the debit 603.00, the credit 0.00 and the balance 1309.50.
std::string statementText(int page) {
  Json lines = Json::array();
  for (int i = 0; i < 100; ++i) {
    const int n = (page - 1) * 100 + i;
    Json items = Json::array();
    for (int k = 0; k < 6; ++k) {
      items.push_back(Json{{"name", "চা পাতা " + std::to_string(k)},
                           {"sku", "SKU-" + std::to_string(k)},
                           {"quantity", 1 + k},
                           {"unitPrice", std::to_string(100 + k * 15) + ".00"},
                           {"variantLabel", "500g"}});
    }
    lines.push_back(Json{{"id", "line-" + std::to_string(n)},
                         {"at", "2025-03-04T08:30:00Z"},
                         {"kind", kKinds[n % 5]},
                         {"particulars", "Sale INV-" + std::to_string(10000 + n)},
                         {"items", items},
                         {"debit", std::to_string(500 + n) + ".00"},
                         {"credit", n % 3 ? "0.00" : "200.00"},
                         {"balance", std::to_string(1000 + n * 3) + ".50"},
                         {"voided", n % 17 == 0},
                         {"link", Json{{"type", "SALE"}, {"id", "o-" + std::to_string(n)}, {"label", "INV"}}},
                         {"method", "CASH, BKASH"},
                         {"note", "delivered by hand"},
                         {"remark", Json{{"text", "Promised the rest on Friday"},
                                         {"by", Json{{"id", "u-1"}, {"name", "Karim"}}},
                                         {"at", "2025-03-05T07:00:00Z"}}}});
  }
  return Json{{"party", Json{{"type", "CUSTOMER"}, {"id", "c-1"}, {"balance", "1200.00"}, {"name", "Green & Co"}}},
              {"from", "2025-02-28T18:00:00.000Z"},
              {"to", "2025-03-31T18:00:00.000Z"},
              {"opening", "200.00"},
              {"debit", "1500.00"},
              {"credit", "500.00"},
              {"closing", "1200.00"},
              {"stats", Json{{"bought", "0"}, {"paid", "0"}, {"returned", "0"}, {"moneyBack", "0"}}},
              {"data", lines},
              {"total", 300},
              {"page", page},
              {"limit", 100}}
      .dump();
}

// Minus one marks a benchmark that has not run, which the report tests before printing.
struct Figures {
  double pageMs = -1;
  int resets = -1;
} figures;

void BM_StatementPageShown(benchmark::State& state) {
  const PosStrings strings(QStringLiteral("en"));
  const StatementInput input{LedgerParty::customer, QStringLiteral("BDT"),
                             LedgerPeriod::of({{2025, 3, 1}, {2025, 3, 31}}), true};
  // Both texts are made ahead of the loop, so writing the JSON stays out of the timing.
  const std::string texts[] = {statementText(1), statementText(2)};
  auto* model = new TableModel(ledgerColumns());
  model->setStrings(strings);
  DataTable table(model, {.fitRows = true, .rowHeight = 56});
  table.resize(1200, 900);
  table.show();
  // The first show is handled before the clock starts. The reset counter is connected after it, so
  // resets from setting up the table are not counted.
  QApplication::processEvents();
  int resets = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  double total = 0;
  int page = 0;
  for (auto _ : state) {
    // Each turn the other page arrives and replaces the rows shown.
    const std::string& text = texts[page++ % 2];
    const auto start = Clock::now();
    const api::PartyLedgerDto answer = api::PartyLedgerDto::fromJson(Json::parse(text));
    const StatementView view = statementView(strings, input, answer);
    model->setRows(view.rows);
    // repaint() paints before it returns; update() would only queue the painting, and the clock
    // would stop without it.
    table.viewport()->repaint();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  // The sum is in seconds: 0.9 s over 100 turns gives 9 ms. The library may call this function
  // several times with growing turn counts, and each call overwrites the figures, so the last one
  // is reported.
  figures.pageMs = total * 1000 / double(state.iterations());
  figures.resets = resets;
}
BENCHMARK(BM_StatementPageShown)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return ivrelt::runWidgetBenchmarks(argc, argv, [] {
    if (figures.pageMs < 0) return;
    // The verdict needs both conditions: a mean of 12 ms prints a ratio of 0.75, yet a single
    // reset still misses the floor.
    std::printf(
        "statement page of 100 lines (6 items and a remark each) decoded, made into rows and painted: %.3f ms, "
        "%.2f of the %.0f ms floor%s; %d model resets across page changes (floor 0)\n",
        figures.pageMs, figures.pageMs / kPageFloorMs, kPageFloorMs,
        figures.pageMs <= kPageFloorMs && figures.resets == 0 ? " (floor met)" : " (FLOOR MISSED)", figures.resets);
  });
}
