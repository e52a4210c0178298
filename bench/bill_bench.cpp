// A scan onto a bill and every figure the bill panel then shows (line discounts and totals,
// subtotal, discount, total, pay figures), against summing the same line amounts as Decimal.
// Floor: at most 2x the sum for a bill of 200 lines, and well under 1 ms.
#include <benchmark/benchmark.h>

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

CartState billOf(int lines) {
  CartState cart;
  cart.lines.reserve(lines + 1);
  for (int i = 0; i < lines; ++i) {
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
    cart.lines.append(line);
  }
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

// Microseconds per run of each stretch, by bill size, printed after the runs.
struct Figures {
  double sum = 0, scan = 0, bill = 0, pay = 0;
  double recompute() const { return scan + bill + pay; }
};
std::map<int, Figures>& figures() {
  static std::map<int, Figures> f;
  return f;
}

void BM_ScanAndRecompute(benchmark::State& state) {
  const int lines = int(state.range(0));
  const CartState cart = billOf(lines);
  const api::CounterItemDto item = scanned();
  const QList<TenderRow> rows{{1, QStringLiteral("CARD"), QStringLiteral("1,000"), QString()},
                              {2, QStringLiteral("CASH"), QStringLiteral("500000"), QString()}};
  std::vector<Decimal> amounts;
  for (const LineFigures& f : billFiguresOf(cart).lines) amounts.push_back(f.total);
  amounts.push_back(Decimal::parse("1499.99").value());

  // Each stretch repeated so that one timed stretch is long enough for the clock.
  const int repeat = std::max(1, 20'000 / lines);
  Figures total;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int r = 0; r < repeat; ++r) {
      Decimal sum;
      for (const Decimal& a : amounts) sum += a;
      benchmark::DoNotOptimize(sum);
    }
    const auto t1 = Clock::now();
    // The scan, then every figure the bill panel and the pay panel show.
    double scan = 0, bill = 0, pay = 0;
    for (int r = 0; r < repeat; ++r) {
      const auto s0 = Clock::now();
      const CartState after = addItem(cart, item);
      const auto s1 = Clock::now();
      const BillFigures f = billFiguresOf(after);
      benchmark::DoNotOptimize(f.lines.constData());
      const auto s2 = Clock::now();
      const PayMath p(f.total, Decimal(), rows);
      benchmark::DoNotOptimize(p.payable());
      benchmark::DoNotOptimize(p.remaining());
      benchmark::DoNotOptimize(p.cashNeeded());
      benchmark::DoNotOptimize(p.change());
      benchmark::DoNotOptimize(p.overpaid());
      benchmark::DoNotOptimize(tenders(p));
      const auto s3 = Clock::now();
      scan += seconds(s1 - s0);
      bill += seconds(s2 - s1);
      pay += seconds(s3 - s2);
    }
    total.sum += seconds(t1 - t0);
    total.scan += scan;
    total.bill += bill;
    total.pay += pay;
  }
  const double n = double(state.iterations()) * repeat / 1e6;
  const Figures per{total.sum / n, total.scan / n, total.bill / n, total.pay / n};
  figures()[lines] = per;
  state.counters["sum_us"] = per.sum;
  state.counters["recompute_us"] = per.recompute();
  state.counters["ratio"] = per.recompute() / per.sum;
}
BENCHMARK(BM_ScanAndRecompute)->Arg(10)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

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
  std::printf("\n%7s %10s %12s %8s %8s %8s %8s\n", "lines", "sum us", "recompute us", "ratio", "scan", "bill", "pay");
  for (const auto& [lines, f] : figures())
    std::printf("%7d %10.2f %12.2f %8.1f %8.2f %8.2f %8.2f\n", lines, f.sum, f.recompute(), f.recompute() / f.sum,
                f.scan, f.bill, f.pay);
  if (const auto it = figures().find(200); it != figures().end())
    std::printf("200 lines: recompute %.2f us = %.1fx the sum (floor: at most 2x, and well under 1000 us)\n",
                it->second.recompute(), it->second.recompute() / it->second.sum);
  return 0;
}
