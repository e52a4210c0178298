// Resident memory of the till over a 20,000-item catalogue, in a process that runs the program's
// own app library as the program does (its pages, providers, database file and theme; the heap
// kept to the program's two arenas and never trimmed), under an X server of the benchmark's own
// (Xvfb) when one is installed, else offscreen. The cashier's road: sign in, pick the shop, open
// the front counter's shift, "sell" to the till, whose catalogue of 20,000 items then comes from
// the service, is indexed, shown and stored; then ten catalogue refreshes as the till's timer makes
// them. VmRSS is printed at the sign-in page, at the till, and after each refresh, each with its
// ratio to the floor of 80 MB; beside them the program itself (ivrelt_pos) at its sign-in page.
// At the sign-in page and at the till the figure is split: the heap's blocks in use, the heap's
// free blocks (of which a trim gave pages back), the rest of the anonymous pages (threads'
// stacks, maps of libraries' own) and the file-backed and shared pages (code, fonts, the
// window's image shared with the X server); at the till also the catalogue's store, of the heap.
// The service runs in a process of its own so that its copy of the answer is not counted.
//
//   catalogue_memory_bench [items]   (20000 by default)
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <iostream>
#include <optional>
#include <string>

#include "app/pos_app.h"
#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "app/router/router_view.h"
#include "catalogue_fixture.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/net/qt_network.h"
#include "core/platform/heap_arenas.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "core/ui/theme_fonts.h"
#include "counter_road.h"
#include "demo_data.h"
#include "demo_shop.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/register_features.h"
#include "features/sell/model/offline_search.h"
#include "features/sell/ui/till_screen.h"
#include "features/shifts/public/shift_dialogs.h"
#include "features/shifts/ui/shift_screen.h"
#include "features/till/model/catalogue_entry.h"
#include "features/till/model/till_controller.h"
#include "program_environment.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/register_cards.h"

namespace {

using namespace ivrelt;
using namespace std::chrono_literals;

constexpr double kFloorMb = 80.0;
constexpr int kWaitMs = 30000;

struct Memory {
  double rssMb = 0;
  double hwmMb = 0;
};

Memory memoryOf(const QString& statusPath) {
  Memory m;
  QFile status(statusPath);
  if (!status.open(QIODevice::ReadOnly)) return m;
  for (const QByteArray& line : status.readAll().split('\n')) {
    const auto mb = [&line] { return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0; };
    if (line.startsWith("VmRSS:")) m.rssMb = mb();
    if (line.startsWith("VmHWM:")) m.hwmMb = mb();
  }
  return m;
}

// As the kernel counts it, with nothing trimmed first.
Memory own() { return memoryOf(QStringLiteral("/proc/self/status")); }

// Where the resident figure comes from, in MB.
struct Split {
  double heapInUse = 0;
  double heapFree = 0;
  double anonymous = 0;
  double fileBacked = 0;
};

Split ownSplit() {
  Split s;
#if defined(__GLIBC__)
  const struct mallinfo2 info = mallinfo2();
  s.heapInUse = double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
  s.heapFree = double(info.fordblks) / (1024.0 * 1024.0);
#endif
  QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
  if (rollup.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : rollup.readAll().split('\n')) {
      const auto mb = [&line] {
        return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
      };
      if (line.startsWith("Anonymous:")) s.anonymous = mb();
      if (line.startsWith("Rss:")) s.fileBacked += mb();
    }
    s.fileBacked -= s.anonymous;
  }
  return s;
}

void printPart(const char* what, double mb) {
  std::printf("  %-44s %9.1f %9s   %.2fx the floor of %.0f MB\n", what, mb, "", mb / kFloorMb, kFloorMb);
}

void printRow(const QString& what, const Memory& m) {
  std::printf("%-46s %9.1f %9.1f   %.2fx the floor of %.0f MB\n", qPrintable(what), m.rssMb, m.hwmMb,
              m.rssMb / kFloorMb, kFloorMb);
}

// Lets the event loop run for `ms`.
void idle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// ---- the service, in a process of its own ----

int serveDemo(int argc, char** argv, int items) {
  QCoreApplication app(argc, argv);
  test::FakeService service;
  demo::scriptDemo(service);
  const QByteArray body = itemsText(bench::catalogueOf(items)).toUtf8();
  service.on("GET", "/api/v1/app/pos/catalog",
             test::FakeAnswer::text(std::string(body.constData(), std::size_t(body.size())), 200, "application/json"));
  std::printf("port %d\n", service.port());
  std::fflush(stdout);
  // Until the benchmark closes our input.
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  service.stop();
  return 0;
}

// ---- the till, in a process of its own ----

class TillRun {
 public:
  TillRun(int port, int items) : port_(port), items_(items) {}

  int run() {
    if (!registerFonts()) return fail("no fonts");
    real_.start(port_, dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")));

    if (!test::spinUntil([&] { return location() == QStringLiteral("/sign-in") && page() && page()->isVisible(); },
                         30s))
      return fail("no sign-in page");
    idle(500);
    report(QStringLiteral("app library at its sign-in page"), own());
    reportSplit(ownSplit());

    if (!openTill()) return 1;
    const auto indexed = [&] {
      const auto& c = till().catalogue;
      const auto index = real_.container->read(offlineIndexProvider);
      return c && c->size() == items_ && index && index->isOf(*c);
    };
    if (!test::spinUntil(indexed, 120s)) return fail("the catalogue did not arrive");
    // Its encoding and the write of the device's copy.
    idle(2000);
    report(QStringLiteral("till shown over %1 items").arg(items_), own());
    reportSplit(ownSplit());
    std::printf("store %.2f\n", double(till().catalogue->bytes()) / (1024.0 * 1024.0));

    TillController& controller = real_.container->notifier(tillProvider);
    for (int n = 1; n <= 10; ++n) {
      const auto old = till().catalogue->identity();
      runDetached(controller.refreshCatalogue());
      if (!test::spinUntil([&] { return till().catalogue->identity() != old && indexed(); }, 120s))
        return fail("a refresh did not arrive");
      idle(2000);
      report(QStringLiteral("after refresh %1").arg(n), own());
    }
    real_.stop();
    return 0;
  }

 private:
  static int fail(const char* why) {
    std::printf("failed: %s\n", why);
    std::fflush(stdout);
    return 1;
  }
  static void report(const QString& what, const Memory& m) {
    std::printf("mem %.1f %.1f %s\n", m.rssMb, m.hwmMb, qPrintable(what));
    std::fflush(stdout);
  }

  static void reportSplit(const Split& s) {
    std::printf("split %.2f %.2f %.2f %.2f\n", s.heapInUse, s.heapFree, s.anonymous, s.fileBacked);
    std::fflush(stdout);
  }

  QWidget* page() const { return real_.app->routerView()->currentPage(); }
  QString location() const { return real_.container->read(routerProvider)->location(); }
  const TillState& till() const { return real_.container->read(tillProvider); }

  bool openTill() {
    bench::CounterRoad road(*real_.app, *real_.container);
    return road.toRegisters() && road.sell() != nullptr;
  }

  int port_;
  int items_;
  QTemporaryDir dir_;
  bench::RealApp real_;
};

// ---- the benchmark ----

// The program to its sign-in page drawn, its memory read while it shows it.
std::optional<Memory> programAtSignIn(const QString& display) {
  QTemporaryDir home;
  QProcess process;
  process.setProcessEnvironment(bench::programEnvironment(home, display));
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(QStringLiteral(IVRELT_POS_PATH), {});
  if (!process.waitForStarted(20000)) return std::nullopt;
  QByteArray pending;
  std::optional<Memory> out;
  QDeadlineTimer deadline(kWaitMs);
  while (!out && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
    process.waitForReadyRead(50);
    pending += process.readAllStandardOutput();
    if (pending.contains("painted sign-in\n")) {
      // A moment for what the page starts after its first frame.
      QDeadlineTimer settle(500);
      while (!settle.hasExpired()) process.waitForReadyRead(50);
      out = memoryOf(QStringLiteral("/proc/%1/status").arg(process.processId()));
    }
  }
  process.kill();
  process.waitForFinished(5000);
  return out;
}

int measure(int argc, char** argv, int items) {
  QCoreApplication app(argc, argv);
  bench::XServer x(140);
  const bool underX = x.start();
  std::printf("till over %d items, %s\n", items,
              underX ? qPrintable(QStringLiteral("under Xvfb (%1)").arg(x.display()))
                     : "offscreen (no Xvfb to start; scripts/setup installs it)");

  QProcess service;
  service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  service.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--service"), QString::number(items)});
  if (!service.waitForStarted(kWaitMs) || !service.waitForReadyRead(kWaitMs)) return 1;
  const int port = service.readLine().trimmed().mid(5).toInt();
  if (port <= 0) return 1;

  QTemporaryDir home;
  QProcess till;
  till.setProcessEnvironment(bench::programEnvironment(home, underX ? x.display() : QString()));
  till.setStandardErrorFile(QProcess::nullDevice());
  till.start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--till"), QString::number(port), QString::number(items)});
  if (!till.waitForStarted(kWaitMs)) return 1;
  std::printf("\n%-46s %9s %9s\n", "", "VmRSS MB", "VmHWM MB");
  std::vector<Memory> refreshes;
  QByteArray pending;
  QDeadlineTimer deadline(600000);
  bool failed = false;
  while (!deadline.hasExpired() && till.state() != QProcess::NotRunning) {
    till.waitForReadyRead(100);
    pending += till.readAllStandardOutput();
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QByteArray line = pending.left(end);
      pending.remove(0, end + 1);
      if (line.startsWith("mem ")) {
        const QList<QByteArray> parts = line.split(' ');
        const Memory m{parts.value(1).toDouble(), parts.value(2).toDouble()};
        const QString what = QString::fromUtf8(parts.mid(3).join(' '));
        printRow(what, m);
        if (what.startsWith(QLatin1String("after refresh"))) refreshes.push_back(m);
      } else if (line.startsWith("split ")) {
        const QList<QByteArray> parts = line.split(' ');
        const double inUse = parts.value(1).toDouble();
        const double free = parts.value(2).toDouble();
        const double anonymous = parts.value(3).toDouble();
        printPart("of it the heap's blocks in use", inUse);
        printPart("the heap's free blocks (resident at most)", free);
        // Trimmed free blocks are no longer resident: then the heap's part is all the anonymous ones.
        printPart("other anonymous pages", std::max(0.0, anonymous - inUse - free));
        printPart("file-backed and shared pages", parts.value(4).toDouble());
      } else if (line.startsWith("store ")) {
        printPart("of the heap's: the catalogue's records, texts", line.split(' ').value(1).toDouble());
      } else if (!line.startsWith("painted ")) {
        // The till's process draws its pages with the program's paint marks on; they say nothing here.
        failed = failed || line.startsWith("failed");
        std::printf("%s\n", line.constData());
      }
    }
  }
  till.waitForFinished(kWaitMs);
  service.closeWriteChannel();
  if (!service.waitForFinished(kWaitMs)) service.kill();

  if (const std::optional<Memory> signIn = programAtSignIn(underX ? x.display() : QString()))
    printRow(QStringLiteral("the program (ivrelt_pos) at its sign-in page"), *signIn);
  else
    std::printf("the program did not reach its sign-in page\n");
  if (refreshes.size() == 10) {
    std::printf("growth from the first refresh to the tenth: %+.1f MB (goal: none)\n",
                refreshes.back().rssMb - refreshes.front().rssMb);
  }
  return failed || refreshes.size() != 10 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && qstrcmp(argv[1], "--service") == 0) return serveDemo(argc, argv, std::max(1, std::atoi(argv[2])));
  if (argc > 3 && qstrcmp(argv[1], "--till") == 0) {
    // As the program's main does.
    platform::limitHeapArenas();
    QApplication app(argc, argv);
    // The network code is linked in: there is no network module beside this program.
    net::useNetworkModule(&net::qtNetworkModule());
    return TillRun(std::atoi(argv[2]), std::max(1, std::atoi(argv[3]))).run();
  }
  return measure(argc, argv, argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000);
}
