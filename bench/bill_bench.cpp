// A scan onto a bill and every figure the bill panel then shows (line discounts and totals,
// subtotal, discount, total, pay figures), against summing the same line amounts as Decimal.
// Floor: at most 2x the sum for a bill of 200 lines, and well under 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "features/till/model/bill_math.h"
#include "features/till/model/pay_math.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;

CartState billOf(int count) {
  QList<CartLine> lines;
  lines.reserve(count);
  for (int i = 0; i < count; ++i) {
    CartLine line;
    line.variantId = QStringLiteral("variant-%1").arg(i, 6, 10, QLatin1Char('0'));
    line.name = QStringLiteral("Product %1").arg(i);
    line.sku = QStringLiteral("SKU-%1").arg(i);
    line.listPrice =
        Decimal::parse(QStringLiteral("%1.%2").arg(100 + i * 7 % 4900).arg(i % 100, 2, 10, QLatin1Char('0'))).value();
    line.quantity = 1 + i % 4;
    if (i % 3 == 0) line.discount = CartDiscount{DiscountType::percent, Decimal(5 + i % 10)};
    if (i % 5 == 0) line.discount = CartDiscount{DiscountType::amount, Decimal::parse("12.5").value()};
    if (i % 11 == 0) line.unitPrice = line.listPrice - Decimal(3);
    lines.append(line);
  }
  CartState cart;
  cart.lines = lines;
  cart.discount = CartDiscount{DiscountType::percent, Decimal(5)};
  return cart;
}

api::CounterItemDto scanned() {
  api::CounterItemDto item;
  item.variantId = QStringLiteral("variant-new");
  item.name = QStringLiteral("Scanned product");
  item.sku = QStringLiteral("SKU-NEW");
  item.price = QStringLiteral("1499.99");
  item.matchedSerial = QStringLiteral("SN-0001");
  return item;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Microseconds per run of each stretch, by bill size: the median over the benchmark's
// iterations, each of which times every stretch once in turn, so that a burst of load on a
// shared machine moves one iteration's figures rather than the result.
struct Figures {
  double sum = 0, recompute = 0, ratio = 0, scan = 0, bill = 0, pay = 0, rows = 0, best = 0;
};
std::map<int, Figures>& figures() {
  static std::map<int, Figures> f;
  return f;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

const QList<TenderRow>& tenderRows() {
  static const QList<TenderRow> rows{{1, QStringLiteral("CARD"), QStringLiteral("1,000"), QString()},
                                     {2, QStringLiteral("CASH"), QStringLiteral("500000"), QString()}};
  return rows;
}

// The pay panel's figures of a new total: the panel keeps its rows as read.
void payFigures(const PayMath& panel, const Decimal& total) {
  const PayMath p = panel.withTotal(total);
  benchmark::DoNotOptimize(p.payable());
  benchmark::DoNotOptimize(p.remaining());
  benchmark::DoNotOptimize(p.cashNeeded());
  benchmark::DoNotOptimize(p.change());
  benchmark::DoNotOptimize(p.overpaid());
  benchmark::DoNotOptimize(tenders(p));
}

// What the bill panel shows after a scan: the scanned line's figures and the bill's; the other
// lines' figures are the bill's unchanged values (reading them all is timed apart).
void billPanel(const BillFigures& f) {
  benchmark::DoNotOptimize(&f.lines[0]);
  for (const Decimal* d : {&f.subtotal, &f.lineDiscounts, &f.billDiscount, &f.discount, &f.total})
    benchmark::DoNotOptimize(d);
  benchmark::DoNotOptimize(f.units);
}

// Every line's figures, as a panel that redraws all its rows reads them.
void allRows(const BillFigures& f) {
  for (const LineFigures& line : f.lines) benchmark::DoNotOptimize(&line);
}

// Runs `body` `repeat` times between two readings of the clock.
template <class F>
double timed(int repeat, F&& body) {
  const auto t0 = Clock::now();
  for (int r = 0; r < repeat; ++r) body();
  return seconds(Clock::now() - t0);
}

void BM_ScanAndRecompute(benchmark::State& state) {
  const int lines = int(state.range(0));
  const CartState cart = billOf(lines);
  const api::CounterItemDto item = scanned();
  std::vector<Decimal> amounts;
  for (const LineFigures& f : billFiguresOf(cart).lines) amounts.push_back(f.total);
  amounts.push_back(Decimal::parse("1499.99").value());
  const CartState scannedOnce = addItem(cart, item);
  const BillFigures scannedFigures = billFiguresOf(scannedOnce);
  const PayMath panel(billFiguresOf(cart).total, Decimal(), tenderRows());

  // Each stretch repeated so that one timed stretch is long enough for the clock; the whole
  // (scan, bill figures, pay figures) is timed in one stretch, and each part apart.
  const int repeat = std::max(1, 20'000 / lines);
  const double perRun = 1e6 / repeat;
  std::vector<double> sum, recompute, ratio, scan, bill, pay, rows;
  for (auto _ : state) {
    sum.push_back(perRun * timed(repeat, [&] {
                    Decimal s;
                    for (const Decimal& a : amounts) s += a;
                    benchmark::DoNotOptimize(s);
                  }));
    recompute.push_back(perRun * timed(repeat, [&] {
                          const CartState after = addItem(cart, item);
                          const BillFigures f = billFiguresOf(after);
                          billPanel(f);
                          payFigures(panel, f.total);
                        }));
    ratio.push_back(recompute.back() / sum.back());
    scan.push_back(perRun * timed(repeat, [&] {
                     const CartState after = addItem(cart, item);
                     benchmark::DoNotOptimize(after.lines.size());
                   }));
    bill.push_back(perRun * timed(repeat, [&] { billPanel(billFiguresOf(scannedOnce)); }));
    pay.push_back(perRun * timed(repeat, [&] { payFigures(panel, scannedFigures.total); }));
    rows.push_back(perRun * timed(repeat, [&] { allRows(scannedFigures); }));
  }
  // The fastest run of each is what the load left alone.
  const double best = *std::min_element(recompute.begin(), recompute.end()) / *std::min_element(sum.begin(), sum.end());
  const Figures per{median(sum),  median(recompute), median(ratio), median(scan),
                    median(bill), median(pay),       median(rows),  best};
  figures()[lines] = per;
  state.counters["sum_us"] = per.sum;
  state.counters["recompute_us"] = per.recompute;
  state.counters["ratio"] = per.ratio;
}
// 207: the bill keeps its newest 15 lines apart, and this scan folds the newest 16 into the tree
// (one scan in 16 does).
BENCHMARK(BM_ScanAndRecompute)->Arg(10)->Arg(200)->Arg(207)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // The program's heap is large and busy; this one is nearly empty, and glibc would give its
  // top back to the system after every run, or map large blocks afresh, and fault them in
  // again (at 200 lines some 20 times the arithmetic): that times the kernel, not the bill.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%7s %10s %12s %8s %8s %8s %8s %8s %10s\n", "lines", "sum us", "recompute us", "ratio", "best", "scan",
              "bill", "pay", "all rows");
  for (const auto& [lines, f] : figures())
    std::printf("%7d %10.3f %12.3f %8.2f %8.2f %8.3f %8.3f %8.3f %10.3f\n", lines, f.sum, f.recompute, f.ratio, f.best,
                f.scan, f.bill, f.pay, f.rows);
  if (const auto it = figures().find(200); it != figures().end())
    std::printf("200 lines: recompute %.3f us = %.2fx the sum (fastest runs %.2fx); floor: 2x, well under 1000 us\n",
                it->second.recompute, it->second.ratio, it->second.best);
  return 0;
}
