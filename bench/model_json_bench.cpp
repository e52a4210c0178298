// Reading and writing 10,000 generated records against nlohmann::json's own parse and dump.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "models/model_json_bench.h"

namespace {

using ivrelt::Json;
using ivrelt::apigen_bench::BenchOrderDto;
using Clock = std::chrono::steady_clock;

// Both benchmarks work from one generated text, so this count sets the size of the reading and the
// writing run alike.
constexpr int kRecords = 10'000;

// Values depend only on the row's index, so each run measures the same input. Row 4, for example,
// has id "ord_4", orderNumber "100004", grandTotal "1004.50", status CONFIRMED (4 % 3 is 1),
// itemCount 4 and paid true. A braced list of plain strings becomes a JSON array, while a list of
// name and value pairs, as in cashier, becomes an object.
std::string makeText() {
  Json rows = Json::array();
  for (int i = 0; i < kRecords; ++i) {
    Json row = {{"id", "ord_" + std::to_string(i)},
                {"orderNumber", std::to_string(100000 + i)},
                {"grandTotal", std::to_string(1000 + i) + ".50"},
                {"currency", "BDT"},
                {"status", i % 3 ? "CONFIRMED" : "PENDING"},
                {"paymentStatus", "UNPAID"},
                {"itemCount", i % 7},
                {"placedAt", "2024-03-05T10:20:30.123Z"},
                {"source", "STOREFRONT"},
                {"nextStatuses", {"SHIPPED", "DELIVERED"}},
                {"paid", i % 2 == 0},
                {"tags", {"phone", "gift"}},
                {"customerName", "Customer " + std::to_string(i)},
                {"fraudClassification", "REAL"},
                {"thumbUrl", "https://cdn.example.com/p/" + std::to_string(i) + ".jpg"},
                {"shipmentStatus", "BOOKED"},
                {"courier", "PATHAO"},
                {"cashier", {{"id", "u1"}, {"name", "Ann"}}},
                {"discount", "10.00"},
                {"updatedAt", "2024-03-06T08:00:00Z"}};
    rows.push_back(std::move(row));
  }
  return rows.dump();
}

const std::string& text() {
  static const std::string t = makeText();
  return t;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Parse alone, then parse + fromJson; the counter is how much longer the models take in all.
void BM_ReadModels(benchmark::State& state) {
  double parse = 0, read = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const Json json = Json::parse(text());
    const auto t1 = Clock::now();
    std::vector<BenchOrderDto> rows;
    // Sized ahead so that regrowing the vector does not count as time spent in fromJson.
    rows.reserve(json.size());
    for (const Json& e : json) rows.push_back(BenchOrderDto::fromJson(e));
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(rows.data());
    // The sums are updated after the last clock reading, so the bookkeeping stays out of both
    // spans.
    parse += seconds(t1 - t0);
    read += seconds(t2 - t1);
  }
  state.counters["parse_ms"] = benchmark::Counter(parse * 1e3 / static_cast<double>(state.iterations()));
  state.counters["fromJson_ms"] = benchmark::Counter(read * 1e3 / static_cast<double>(state.iterations()));
  // A ratio of sums, so the iteration count cancels out: 40 ms of parsing and 10 ms of fromJson
  // give 1.25.
  state.counters["total_vs_parse"] = benchmark::Counter((parse + read) / parse);
}
// The library's own time covers the whole loop body, including the freeing of the JSON and the
// records; the counters cover only the spans between clock readings.
BENCHMARK(BM_ReadModels)->Unit(benchmark::kMillisecond);

// Dumping the parsed JSON alone, then toJson + dump of the records.
void BM_WriteModels(benchmark::State& state) {
  // The JSON and the records are prepared before the loop, so neither parsing nor fromJson enters
  // the write figures.
  const Json json = Json::parse(text());
  std::vector<BenchOrderDto> rows;
  for (const Json& e : json) rows.push_back(BenchOrderDto::fromJson(e));
  double dumpOnly = 0, write = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::string plain = json.dump();
    const auto t1 = Clock::now();
    // This span covers building the array from the records as well as dumping it, and the array's
    // growth is part of the cost.
    Json out = Json::array();
    for (const auto& r : rows) out.push_back(r.toJson());
    std::string generated = out.dump();
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(plain.data());
    benchmark::DoNotOptimize(generated.data());
    dumpOnly += seconds(t1 - t0);
    write += seconds(t2 - t1);
  }
  state.counters["dump_ms"] = benchmark::Counter(dumpOnly * 1e3 / static_cast<double>(state.iterations()));
  state.counters["toJson_dump_ms"] = benchmark::Counter(write * 1e3 / static_cast<double>(state.iterations()));
  // At 1 the records cost the same as a bare dump; 30 ms against 20 ms gives 1.5.
  state.counters["vs_dump"] = benchmark::Counter(write / dumpOnly);
}
BENCHMARK(BM_WriteModels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
