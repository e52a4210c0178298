// The till's heavy moments: replaying 1,000 queued sales against the fake service answering at
// once, restoring a till with 20 held bills, 30 favourites and a 50,000-item catalogue, and
// encoding that catalogue after a sale (done off the UI thread; a frame is 16 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "core/async/async.h"
#include "core/net/qt_network.h"
#include "support/fake_service.h"
#include "till_rig.h"

using namespace ivrelt;
using namespace ivrelt::test;

namespace {

Json resultBody() {
  return Json{{"orderId", "o"}, {"orderNumber", "S-o"}, {"grandTotal", "100"},
              {"paid", "100"},  {"change", "0"},        {"due", "0"}};
}

QString payloadText() {
  return QStringLiteral(
      "{\"registerId\":\"reg-1\",\"lines\":[{\"variantId\":\"v1\",\"quantity\":1}],"
      "\"tenders\":[{\"tender\":\"CASH\",\"amount\":100}]}");
}

QueuedSalesCompanion rowOf(int i) {
  return QueuedSalesCompanion::insert(QStringLiteral("key-%1").arg(i), QStringLiteral("shop-a"),
                                      QStringLiteral("reg-1"), payloadText(), QDateTime::currentDateTime(),
                                      QStringLiteral("100.00"), QStringLiteral("1 item"), QStringLiteral("pending"));
}

QList<api::CounterItemDto> catalogueOf(int n) {
  QList<api::CounterItemDto> items;
  items.reserve(n);
  for (int i = 0; i < n; ++i) items.push_back(itemOf(QStringLiteral("v%1").arg(i), QStringLiteral("120.50"), i % 40));
  return items;
}

void BM_Replay1000(benchmark::State& state) {
  FakeService service;
  service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
  service.on("POST", kSalesPath, FakeAnswer::json(resultBody(), 201));
  QTemporaryDir dir;
  TillWorld world(service.baseUrl(), dir.filePath(QStringLiteral("bench.sqlite")));
  world.open(contextFor(QStringLiteral("shop-a")));
  spinUntil([&] { return !world.till().syncRunning(); });
  double dbSeconds = 0;
  double wallSeconds = 0;
  long rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 1000; ++i) run(world.db->enqueue(rowOf(i)));
    state.ResumeTiming();
    QElapsedTimer wall;
    wall.start();
    const SyncResult r = run(world.till().sync());
    wallSeconds += double(wall.nsecsElapsed()) / 1e9;
    rows += r.sent;
    state.PauseTiming();
    // The database's share: reading the queue and deleting each row, without the network.
    for (int i = 0; i < 1000; ++i) run(world.db->enqueue(rowOf(i)));
    QElapsedTimer t;
    t.start();
    const auto list = run(world.db->queued(QStringLiteral("shop-a")));
    for (const auto& row : list) run(world.db->dequeue(row.id));
    dbSeconds += double(t.nsecsElapsed()) / 1e9;
    state.ResumeTiming();
  }
  // By the wall clock, as a cashier waits for the queue to empty (the process's CPU time leaves
  // out every wait on the service and the database's thread).
  const double perSecond = double(rows) / std::max(wallSeconds, 1e-9);
  state.counters["rows_per_s_wall"] = perSecond;
  state.counters["db_ms_per_row"] = dbSeconds * 1000.0 / double(std::max(rows, 1L));
  std::printf("replay: %ld rows in %.2f s by the wall clock: %.0f rows a second\n", rows, wallSeconds, perSecond);
}

void BM_RestoreLargeTill(benchmark::State& state) {
  QTemporaryDir dir;
  FakeService service;
  const QString path = dir.filePath(QStringLiteral("restore.sqlite"));
  {
    AppDatabase db(path);
    const QString shop = QStringLiteral("shop-a");
    Json parked = Json::array();
    for (int i = 0; i < kMaxParked; ++i) {
      ParkedCart p;
      p.id = QString::number(1000 + i);
      p.parkedAt = QDateTime::currentDateTime();
      p.label = QStringLiteral("3 items");
      p.cart.lines = {CartLine{}, CartLine{}, CartLine{}};
      parked.push_back(p.toJson());
    }
    run(db.tillWrite(shop, till_keys::parked, QString::fromStdString(parked.dump())));
    run(db.tillWrite(shop, till_keys::favourites, itemsText(catalogueOf(kMaxFavourites))));
    run(db.tillWrite(shop, till_keys::catalogue(QStringLiteral("reg-1")), itemsText(catalogueOf(50000))));
  }
  PosContext offline = contextFor(QStringLiteral("shop-a"));
  offline.snapshotAt = QDateTime::currentDateTime();  // offline: the stored catalogue is read
  for (auto _ : state) {
    TillWorld world(service.baseUrl(), path);
    world.open(offline);
    spinUntil([&] { return world.state().catalogue.has_value(); }, std::chrono::seconds(60));
    if (!world.state().catalogue || world.state().catalogue->size() != 50000) state.SkipWithError("no catalogue");
  }
}

void BM_EncodeCatalogue50k(benchmark::State& state) {
  const CatalogueStore items(catalogueOf(50000));
  for (auto _ : state) benchmark::DoNotOptimize(itemsText(items));
}

}  // namespace

BENCHMARK(BM_Replay1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RestoreLargeTill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncodeCatalogue50k)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The network code is linked in: there is no network module beside this program.
  ivrelt::net::useNetworkModule(&ivrelt::net::qtNetworkModule());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
