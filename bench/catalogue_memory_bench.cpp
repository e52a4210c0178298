// Resident memory of the till's catalogue: a process with the UI kit's theme and fonts decodes a
// stored catalogue entry of 20,000 items through the till's own decode (the entry's JSON text,
// one CounterItemDto per element), builds the offline search index over it and shows the product
// grid's first page offscreen; VmRSS and VmHWM before and after, beside the program's own at its
// sign-in page (started as a process, as startup_time starts it). Floor: the till's process with
// the catalogue loaded at or below 80 MB resident in a release build, reckoned as the program at
// sign-in plus what the catalogue adds here.
//
//   catalogue_memory_bench [items]   (20000 by default)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "catalogue_fixture.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/sell/model/offline_search.h"
#include "features/sell/ui/product_grid.h"
#include "features/till/model/catalogue_entry.h"
#include "l10n/strings.h"
#include "program_environment.h"

namespace {

using namespace ivrelt;

struct Memory {
  double rssMb = 0;
  double hwmMb = 0;
};

Memory memoryOf(const QString& statusPath) {
  Memory m;
  QFile status(statusPath);
  if (!status.open(QIODevice::ReadOnly)) return m;
  for (const QByteArray& line : status.readAll().split('\n')) {
    const auto kb = [&line](int skip) { return line.mid(skip).trimmed().split(' ').value(0).toDouble() / 1024.0; };
    if (line.startsWith("VmRSS:")) m.rssMb = kb(6);
    if (line.startsWith("VmHWM:")) m.hwmMb = kb(6);
  }
  return m;
}

// As the kernel counts it, with nothing trimmed first: the program never trims its heap, so what
// it freed but the allocator kept is part of its figure too.
Memory own() { return memoryOf(QStringLiteral("/proc/self/status")); }

// The program to its sign-in page drawn, offscreen, its memory read while it shows it.
std::optional<Memory> programAtSignIn() {
  QTemporaryDir home;
  QProcess process;
  process.setProcessEnvironment(bench::programEnvironment(home));
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(QStringLiteral(IVRELT_POS_PATH), {});
  if (!process.waitForStarted(20000)) return std::nullopt;
  QByteArray pending;
  std::optional<Memory> out;
  QDeadlineTimer deadline(30000);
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

int gItems = 20000;
QString gEntryPath;
Memory gBefore, gDecoded, gIndexed, gShown;
double gDecodeMs = 0;

// In the child: the entry read as the database hands it over, decoded, indexed and shown.
void BM_LoadCatalogueAndShowGrid(benchmark::State& state) {
  auto* window = new QWidget;
  new PosStringsScope(window, PosStrings(QStringLiteral("en")));
  window->resize(1366, 800);
  auto* grid = new ProductGrid(window);
  grid->resize(1100, 800);
  grid->setCurrency(QStringLiteral("BDT"));
  window->show();
  QApplication::processEvents();
  window->grab();
  gBefore = own();
  for (auto _ : state) {
    QString entry;
    {
      QFile file(gEntryPath);
      if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("no entry");
      entry = QString::fromUtf8(file.readAll());
    }
    const auto t0 = std::chrono::steady_clock::now();
    // The till's decode of its stored entry.
    QList<api::CounterItemDto> catalogue = decodeCatalogue(entry).value_or(QList<api::CounterItemDto>{});
    entry = QString();
    if (catalogue.isEmpty()) state.SkipWithError("the entry did not decode");
    gDecodeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    gDecoded = own();
    const OfflineIndex index(catalogue);
    gIndexed = own();
    grid->setItems(searchOffline(index, QString()));
    QApplication::processEvents();
    window->grab();
    gShown = own();
    benchmark::DoNotOptimize(index.items().size());
  }
  delete window;
}
BENCHMARK(BM_LoadCatalogueAndShowGrid)->Iterations(1)->Unit(benchmark::kMillisecond);

void printRow(const char* what, const Memory& m) { std::printf("%-44s %10.1f %10.1f\n", what, m.rssMb, m.hwmMb); }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The parent writes the entry and starts a fresh process that loads it, so that making the
  // catalogue leaves nothing in the figures; it then starts the program to its sign-in page.
  if (argc > 2 && qstrcmp(argv[1], "--load") == 0) {
    QApplication app(argc, argv);
    gEntryPath = QString::fromLocal8Bit(argv[2]);
    int rest = 1;
    benchmark::Initialize(&rest, argv);
    registerFonts();
    applyTheme(buildTheme(Brightness::light, false));
    const Memory start = own();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-44s %10s %10s\n", "", "VmRSS MB", "VmHWM MB");
    printRow("loader: theme and fonts", start);
    printRow("  with an empty grid shown", gBefore);
    printRow(QStringLiteral("  entry decoded (%1 ms)").arg(gDecodeMs, 0, 'f', 0).toUtf8().constData(), gDecoded);
    printRow("  search index built", gIndexed);
    printRow("  grid's first page shown", gShown);
    std::printf("catalogue-added %.1f\n", gShown.rssMb - gBefore.rssMb);
    return 0;
  }
  QCoreApplication app(argc, argv);
  if (argc > 1) gItems = std::max(1, std::atoi(argv[1]));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("catalogue.json"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(itemsText(bench::catalogueOf(gItems)).toUtf8());
    std::printf("catalogue entry of %d items: %.1f MB of JSON\n", gItems, double(file.size()) / (1024.0 * 1024.0));
  }
  QProcess loader;
  loader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  loader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load"), path});
  if (!loader.waitForFinished(300000)) return 1;
  const QByteArray output = loader.readAllStandardOutput();
  std::fwrite(output.constData(), 1, std::size_t(output.size()), stdout);
  double added = 0;
  for (const QByteArray& line : output.split('\n')) {
    if (line.startsWith("catalogue-added ")) added = line.mid(16).toDouble();
  }
  const std::optional<Memory> signIn = programAtSignIn();
  if (!signIn) {
    std::printf("the program did not reach its sign-in page\n");
    return 1;
  }
  printRow("the program at its sign-in page", *signIn);
  const double till = signIn->rssMb + added;
  std::printf("till with %d items: %.1f MB resident (sign-in + what the catalogue adds) = %.2fx the floor of 80 MB\n",
              gItems, till, till / 80.0);
  return 0;
}
