// The till's offline search and code lookup over a stored catalogue of 10,000 and 100,000
// sellable variants (names in Bengali and English, SKUs, barcodes, size and colour labels):
// every keystroke of typed queries through the index built once on load, beside the plain scan
// of the list. Floors: at most 2 ms a keystroke, a barcode lookup well under 1 ms.
#include <benchmark/benchmark.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "catalogue_fixture.h"
#include "core/api/generated/models/pos_counter.h"
#include "features/sell/model/offline_search.h"

namespace {

using namespace ivrelt;
using bench::catalogueOf;
using Clock = std::chrono::steady_clock;

// What a cashier types, one keystroke at a time: names in both scripts, an SKU, a barcode's
// digits, a label, and a word that matches nothing (the whole list is scanned for it).
const QStringList& typed() {
  static const QStringList t = {"cotton shirt", "মিনিকেট চাল", "cab",  "SHI-000123",
                                "890",          "৫ কেজি",      "zzqx", "jamdani 4"};
  return t;
}

// Returns each prefix of each query: "cab" gives "c", "ca" and "cab". Lengths count UTF-16 units,
// so a Bengali word can be cut between a letter and its vowel sign.
std::vector<QString> keystrokes() {
  std::vector<QString> out;
  for (const QString& query : typed()) {
    for (qsizetype n = 1; n <= query.size(); ++n) out.push_back(query.left(n));
  }
  return out;
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Takes its own copy because nth_element reorders the values. With an even count it returns the
// upper of the two middle values (index 2 of 4), and with no values it returns 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// One record per catalogue size. Each benchmark fills its own fields and main prints them after
// the run; fields of a benchmark that was filtered out stay 0. The worstKey kept here comes from
// the indexed search, not from the plain scan.
struct Figures {
  double buildMs = 0;
  double indexedMean = 0, indexedWorst = 0, plainMean = 0, plainWorst = 0;
  QString worstKey;
  double lookupHit = 0, lookupMiss = 0, plainLookupMiss = 0;
};
// The map is ordered by size, so the 10,000 line is printed before the 100,000 one, and the first
// benchmark to ask for a size creates its record.
std::map<int, Figures>& figures() {
  static std::map<int, Figures> f;
  return f;
}

// Each keystroke's time over the runs, its median kept; the mean and the worst of those.
struct Keystrokes {
  double mean = 0, worst = 0;
  QString worstKey;
};
// Each iteration goes through all the keys once, so the repeats of one key are spread over the
// run. Taking the median per key keeps a single stall from becoming the worst figure: 90, 3 and 4
// us count as 4. The keys must not be empty, since the mean divides by their count.
template <class Search>
Keystrokes perKeystroke(benchmark::State& state, const std::vector<QString>& keys, Search&& search) {
  std::vector<std::vector<double>> times(keys.size());
  for (auto _ : state) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const auto t0 = Clock::now();
      const QList<api::CounterItemDto> found = search(keys[k]);
      // The clock is read while the result is still alive, so freeing the list is not counted.
      times[k].push_back(micros(Clock::now() - t0));
      benchmark::DoNotOptimize(found.size());
    }
  }
  Keystrokes out;
  double sum = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const double m = median(times[k]);
    sum += m;
    // On a tie the earlier key keeps its place.
    if (m > out.worst) {
      out.worst = m;
      out.worstKey = keys[k];
    }
  }
  out.mean = sum / double(keys.size());
  return out;
}

// Makes the catalogue on the first request for a size and hands the same one to later benchmarks.
// The returned reference stays good when another size is added, because a std::map does not move
// its elements.
const QList<api::CounterItemDto>& catalogue(int size) {
  static std::map<int, QList<api::CounterItemDto>> made;
  auto it = made.find(size);
  if (it == made.end()) it = made.emplace(size, catalogueOf(size)).first;
  return it->second;
}

void BM_BuildIndex(benchmark::State& state) {
  // The store is made before the loop, so only the building of the index is timed.
  const CatalogueStore items(catalogue(int(state.range(0))));
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const OfflineIndex index(items);
    ms.push_back(micros(Clock::now() - t0) / 1000.0);
    benchmark::DoNotOptimize(index.items().size());
  }
  figures()[int(state.range(0))].buildMs = median(ms);
}
// With five builds per size, the median is the third fastest.
BENCHMARK(BM_BuildIndex)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SearchIndexed(benchmark::State& state) {
  const OfflineIndex index{CatalogueStore(catalogue(int(state.range(0))))};
  // One iteration is a pass over all the keystrokes, so the library's time per iteration is for
  // the whole set; the counters give the time of one keystroke.
  const Keystrokes k = perKeystroke(state, keystrokes(), [&](const QString& q) { return searchOffline(index, q); });
  Figures& f = figures()[int(state.range(0))];
  f.indexedMean = k.mean;
  f.indexedWorst = k.worst;
  f.worstKey = k.worstKey;
  state.counters["mean_us"] = k.mean;
  state.counters["worst_us"] = k.worst;
}
BENCHMARK(BM_SearchIndexed)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_SearchPlainScan(benchmark::State& state) {
  const auto& items = catalogue(int(state.range(0)));
  // Passing the list instead of an index selects the other overload of searchOffline, on the same
  // keys as the indexed run.
  const Keystrokes k = perKeystroke(state, keystrokes(), [&](const QString& q) { return searchOffline(items, q); });
  Figures& f = figures()[int(state.range(0))];
  f.plainMean = k.mean;
  f.plainWorst = k.worst;
  state.counters["mean_us"] = k.mean;
  state.counters["worst_us"] = k.worst;
}
BENCHMARK(BM_SearchPlainScan)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BarcodeLookup(benchmark::State& state) {
  const auto& items = catalogue(int(state.range(0)));
  const OfflineIndex index{CatalogueStore(items)};
  // Codes of items spread over the list, and a code nobody has (the worst case of a scan).
  std::vector<QString> codes;
  // Walks back from the end in steps of a 64th of the list: for 10,000 items the step is 156,
  // giving 9999, 9843, 9687 and so on. Below 64 items the step would be 0 and the walk would not
  // move, so the sizes passed in must be at least 64.
  for (qsizetype i = items.size() - 1; i >= 0 && codes.size() < 64; i -= items.size() / 64) {
    // The two leading spaces make the timed lookup deal with a code that differs from its stored
    // form.
    if (items[i].barcode) codes.push_back(QStringLiteral("  ") + *items[i].barcode);
  }
  const QString missing = QStringLiteral("0000000000000");
  std::vector<double> hit, miss, plainMiss;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const QString& code : codes) benchmark::DoNotOptimize(findOffline(index, code));
    // The batch is timed as a whole and divided by its length, which spreads the cost of the clock
    // readings: 64 lookups in 32 us count as 0.5 us each.
    hit.push_back(micros(Clock::now() - t0) / double(codes.size()));
    t0 = Clock::now();
    benchmark::DoNotOptimize(findOffline(index, missing));
    miss.push_back(micros(Clock::now() - t0));
    t0 = Clock::now();
    benchmark::DoNotOptimize(findOffline(items, missing));
    plainMiss.push_back(micros(Clock::now() - t0));
  }
  Figures& f = figures()[int(state.range(0))];
  f.lookupHit = median(hit);
  f.lookupMiss = median(miss);
  f.plainLookupMiss = median(plainMiss);
  state.counters["hit_us"] = f.lookupHit;
  state.counters["miss_us"] = f.lookupMiss;
}
BENCHMARK(BM_BarcodeLookup)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace

// The program has its own main because the table can be printed only once all the benchmarks have
// filled their figures. Initialize takes out the library's own flags first, so whatever is left
// over is reported as unknown and ends the run with 1.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nper keystroke over %zu keystrokes of %lld queries (median of the runs of each keystroke)\n",
              keystrokes().size(), static_cast<long long>(typed().size()));
  std::printf("%8s %9s %14s %14s %12s %12s %11s %11s %13s %11s %11s\n", "items", "index ms", "indexed mean",
              "indexed worst", "plain mean", "plain worst", "worst/2ms", "code hit", "code missing", "miss/1ms",
              "plain miss");
  for (const auto& [size, f] : figures()) {
    // Times are held in microseconds, so 2000 stands for the 2 ms floor and 1000 for 1 ms: a worst
    // keystroke of 500 us prints as 0.250x. The lookup ratio uses the slower of hit and miss.
    std::printf("%8d %9.1f %11.1f us %11.1f us %9.1f us %9.1f us %10.3fx %8.2f us %10.2f us %10.4fx %8.1f us\n", size,
                f.buildMs, f.indexedMean, f.indexedWorst, f.plainMean, f.plainWorst, f.indexedWorst / 2000.0,
                f.lookupHit, f.lookupMiss, std::max(f.lookupHit, f.lookupMiss) / 1000.0, f.plainLookupMiss);
  }
  for (const auto& [size, f] : figures()) {
    std::printf("%8d: the slowest keystroke through the index is \"%s\"\n", size, f.worstKey.toUtf8().constData());
  }
  // The floors are only printed for comparison; the exit code is 0 whatever the figures are.
  std::printf("floors: searchOffline at most 2 ms a keystroke; a barcode lookup well under 1 ms\n");
  return 0;
}
