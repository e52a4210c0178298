// The longest stall of the till's UI thread while it works on a 50,000-item catalogue: a timer
// due every millisecond on that thread measures how late it fires, through each phase. Goal:
// at most 16 ms (one frame) in every phase.
//
//   till_stall_benchmark [items]   (50000 by default)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/async/async.h"
#include "core/net/qt_network.h"
#include "core/platform/heap_arenas.h"
#include "features/sell/model/offline_search.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "till_rig.h"

using namespace ivrelt;
using namespace ivrelt::test;

namespace {

constexpr double kFrameMs = 16.0;
constexpr char kLookupPath[] = "/api/v1/app/pos/lookup";

// This thread's time on a CPU and time waiting for one (ns), as the kernel counts them.
struct CpuTimes {
  qint64 ranNs = 0;
  qint64 waitedNs = 0;
};

CpuTimes threadCpuTimes() {
  CpuTimes t;
  // Opened once: a read from the start gives the current figures.
  static QFile file(QStringLiteral("/proc/thread-self/schedstat"));
  if (!file.isOpen() && !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return t;
  char text[96] = {};
  file.seek(0);
  const qint64 n = file.read(text, sizeof(text) - 1);
  if (n <= 0) return t;
  // Parsed in place: an allocation here would wait on the heap's lock like any other and be
  // counted against the till.
  char* end = nullptr;
  t.ranNs = std::strtoll(text, &end, 10);
  t.waitedNs = std::strtoll(end, nullptr, 10);
  return t;
}

// The worst lateness of a 1 ms timer on this thread between start() and worst(), and how the
// worst one was spent: running here, waiting for a CPU the machine gave to other threads, or
// neither (the thread asleep when it should have woken).
class StallMeter {
 public:
  StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
  }
  void start() {
    worstNs_ = 0;
    worstRanNs_ = 0;
    worstWaitedNs_ = 0;
    clock_.start();
    last_ = 0;
    lastCpu_ = threadCpuTimes();
    timer_.start();
  }
  double worstMs() {
    tick();
    timer_.stop();
    return double(worstNs_) / 1e6;
  }
  // Of the worst stall: ms on a CPU and ms waiting for one.
  double worstRanMs() const { return double(worstRanNs_) / 1e6; }
  double worstWaitedMs() const { return double(worstWaitedNs_) / 1e6; }

 private:
  void tick() {
    const qint64 now = clock_.nsecsElapsed();
    const CpuTimes cpu = threadCpuTimes();
    const qint64 late = now - last_ - 1'000'000;
    if (late > worstNs_) {
      worstNs_ = late;
      worstRanNs_ = cpu.ranNs - lastCpu_.ranNs;
      worstWaitedNs_ = cpu.waitedNs - lastCpu_.waitedNs;
    }
    last_ = now;
    lastCpu_ = cpu;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 worstNs_ = 0;
  qint64 worstRanNs_ = 0;
  qint64 worstWaitedNs_ = 0;
  CpuTimes lastCpu_;
};

api::CounterItemDto benchItem(int i) {
  api::CounterItemDto item = itemOf(QStringLiteral("v%1").arg(i), QStringLiteral("120.50"), 5 + i % 40);
  item.productId = QStringLiteral("p%1").arg(i / 3);
  item.name = QStringLiteral("Product %1 colour %2").arg(i / 3).arg(i % 3);
  item.barcode = QStringLiteral("89%1").arg(i, 11, 10, QLatin1Char('0'));
  item.tracked = true;
  return item;
}

struct Memory {
  double rssMb = 0;
  double hwmMb = 0;
};

// This process's resident memory as the kernel counts it; the heap is not trimmed first.
Memory ownMemory() {
  Memory m;
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return m;
  for (const QByteArray& line : status.readAll().split('\n')) {
    const auto mb = [&line] { return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0; };
    if (line.startsWith("VmRSS:")) m.rssMb = mb();
    if (line.startsWith("VmHWM:")) m.hwmMb = mb();
  }
  return m;
}

QElapsedTimer gSince;

QByteArray loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().split(' ').mid(0, 3).join(' ');
}

void report(const char* phase, const StallMeter& meter, double worst) {
  std::printf("%-44s %8.1f ms  = %.2fx the goal of %.0f ms   (phase took %.1f s)\n", phase, worst, worst / kFrameMs,
              kFrameMs, double(gSince.restart()) / 1000.0);
  std::printf("  of it on the UI thread's CPU %.1f ms, waiting for a CPU %.1f ms, load %s\n", meter.worstRanMs(),
              meter.worstWaitedMs(), loadAverage().constData());
}

// Lets the event loop run for `ms`, the meter's timer with it.
void idle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
  // As the program's main does.
  platform::limitHeapArenas();
  QCoreApplication app(argc, argv);
  // The network code is linked in: there is no network module beside this program.
  net::useNetworkModule(&net::qtNetworkModule());
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  gSince.start();
  const int items = argc > 1 ? std::max(10, std::atoi(argv[1])) : 50000;
  QList<api::CounterItemDto> catalogue;
  catalogue.reserve(items);
  for (int i = 0; i < items; ++i) catalogue.push_back(benchItem(i));
  const QByteArray body = itemsText(catalogue).toUtf8();

  FakeService service;
  service.on("GET", kCataloguePath,
             FakeAnswer::text(std::string(body.constData(), std::size_t(body.size())), 200, "application/json"));
  service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
  service.on("GET", kLookupPath, FakeAnswer::json(benchItem(7).toJson()));
  QTemporaryDir dir;
  TillWorld world(service.baseUrl(), dir.filePath(QStringLiteral("stall.sqlite")), std::chrono::seconds(60));
  const OfflineIndexKeeper* keeper = nullptr;
  const auto indexed = [&] {
    const auto& c = world.state().catalogue;
    const auto index = world.container->read(offlineIndexProvider);
    return c && c->size() == items && index && index->isOf(*c);
  };
  std::printf("till over %d items (%.1f MB of JSON), a 1 ms timer on the UI thread\n", items,
              double(body.size()) / (1024.0 * 1024.0));

  StallMeter meter;
  // The till opens online: the catalogue is fetched, decoded, swapped in, indexed and stored.
  meter.start();
  if (!world.open(contextFor(QStringLiteral("shop-a")))) return 1;
  Subscription indexSub =
      world.container->listen(offlineIndexProvider, [](const std::shared_ptr<const OfflineIndex>&) {});
  keeper = &world.container->notifier(offlineIndexProvider);
  if (!spinUntil(indexed, std::chrono::seconds(120))) {
    std::printf("the catalogue did not arrive\n");
    return 1;
  }
  idle(1500);  // its encoding and the write of the device's copy
  {
    const double worst = meter.worstMs();
    report("online load of the catalogue", meter, worst);
  }
  const int builds = keeper->builds();

  // A sale of three items: the stock here lowered, the index carried over, the copy stored.
  meter.start();
  for (int i : {3, 300, 30000 % items}) world.till().add(benchItem(i));
  const auto before = world.state().catalogue;
  world.till().completed(DoneInfo{});
  spinUntil([&] { return world.state().catalogue->identity() != before->identity() && indexed(); },
            std::chrono::seconds(60));
  idle(1500);
  {
    const double worst = meter.worstMs();
    report("after a sale", meter, worst);
  }
  std::printf("  index builds for the sale: %d (the index took the stock change without one)\n",
              keeper->builds() - builds);

  // 200 scans while offline, every other code unknown, through the index as a scan looks up.
  world.till().markOffline();
  world.till().clearBill();
  meter.start();
  int found = 0;
  for (int n = 0; n < 200; ++n) {
    const QString code = n % 2 == 0 ? benchItem((n * 7919) % items).barcode.value() : QStringLiteral("0000%1").arg(n);
    const std::shared_ptr<const OfflineIndex> index = world.container->read(offlineIndexProvider);
    if (const auto hit = findOffline(*index, code)) {
      world.till().add(*hit);
      ++found;
    }
    if (n % 20 == 19) world.till().clearBill();
    idle(2);
  }
  idle(200);
  {
    const double worst = meter.worstMs();
    report("200 scans offline", meter, worst);
  }

  // 200 scans online: the service looks the code up.
  world.till().markOnline();
  meter.start();
  for (int n = 0; n < 200; ++n) {
    try {
      const api::CounterItemDto hit =
          run(world.pos->appPosLookup(QStringLiteral("89%1").arg(n), QStringLiteral("reg-1")));
      world.till().add(hit);
    } catch (...) {
    }
    if (n % 20 == 19) world.till().clearBill();
  }
  idle(200);
  {
    const double worst = meter.worstMs();
    report("200 scans online", meter, worst);
  }
  std::printf("offline hits: %d of 200\n", found);

  // Ten refreshes from the service, as the ten-minute timer makes them: the resident memory after
  // each must not climb (an old catalogue or index kept alive beside the new one would).
  std::printf("\n%-10s %10s %10s %14s\n", "refresh", "VmRSS MB", "VmHWM MB", "longest stall");
  for (int n = 1; n <= 10; ++n) {
    meter.start();
    const auto old = world.state().catalogue->identity();
    runDetached(world.till().refreshCatalogue());
    spinUntil([&] { return world.state().catalogue->identity() != old && indexed(); }, std::chrono::seconds(60));
    idle(1500);
    const double worst = meter.worstMs();
    const Memory m = ownMemory();
    std::printf("%-10d %10.1f %10.1f %11.1f ms   (ran %.1f, waited for a CPU %.1f)\n", n, m.rssMb, m.hwmMb, worst,
                meter.worstRanMs(), meter.worstWaitedMs());
  }
  return 0;
}
