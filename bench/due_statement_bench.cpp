// A customer's due statement of 2,000 entries printed to PDF on the 80 mm roll must take at most
// 1.5 s. The run is the print road (the statement built and measured once, then painted band by
// band into the PDF writer); beside its time it reports how far the resident memory rose above
// where it stood before the render, which band painting keeps to about one band, against the
// bitmap a one-piece render of the whole roll would take.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>

#include <chrono>
#include <string>

#include "features/dues/model/ledger_view.h"
#include "features/printing/public/document/render.h"
#include "features/printing/public/print_output.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;

constexpr double kFloorMs = 1500;
constexpr int kFloorEntries = 2000;

LedgerView statementOf(int entries) {
  LedgerView v;
  v.ledger.customer.id = QStringLiteral("c1");
  v.ledger.customer.name = QStringLiteral("Karim Uddin");
  v.ledger.customer.phone = QStringLiteral("01711000011");
  v.ledger.customer.dueBalance = QStringLiteral("125000.00");
  for (int i = 0; i < entries; ++i) {
    api::DueEntryDto e;
    e.id = QStringLiteral("e%1").arg(i);
    e.type = i % 2 ? api::DueEntryDtoType::payment : api::DueEntryDtoType::charge;
    e.amount = QStringLiteral("%1.50").arg(850 + i % 97);
    e.balanceAfter = QStringLiteral("%1.00").arg(100000 + i * 13);
    e.createdAt = QStringLiteral("2026-11-04T20:30:00Z");
    // Every fifth a note, a third of those in Bengali.
    if (i % 5 == 0) e.note = i % 15 == 0 ? QStringLiteral("বাকি পরিশোধ, দোকানে এসে") : QStringLiteral("TrxID 8K2L9Q");
    v.ledger.data.push_back(e);
  }
  v.store.name = QStringLiteral("Corner Store");
  v.store.currency = QStringLiteral("BDT");
  v.texts = PosStrings(QStringLiteral("en"));
  return v;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
double statusKb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  const QByteArray prefix = QByteArray(field) + ':';
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble();
  return 0;
}

// Starts the high-water mark again at the current resident size.
void resetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

void BM_DueStatementPdf(benchmark::State& state) {
  const int entries = int(state.range(0));
  const LedgerView view = statementOf(entries);
  double riseMb = 0;
  qint64 bytes = 0;
  double wholeBitmapMb = 0;
  for (auto _ : state) {
    resetPeak();
    const double before = statusKb("VmRSS");
    const auto t = Clock::now();
    doc::ElementPtr element = view.build();
    const QByteArray pdf = receiptPdf(*element, 80);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    state.SetIterationTime(ms / 1000);
    riseMb = std::max(riseMb, (statusKb("VmHWM") - before) / 1024);
    bytes = pdf.size();
    const PaperLayout sheet = paperLayout(80);
    wholeBitmapMb = sheet.captureWidth * sheet.pixelRatio * element->size().height() * sheet.pixelRatio / 1048576;
    benchmark::DoNotOptimize(pdf.constData());
  }
  state.counters["pdf_kB"] = double(bytes) / 1024;
  state.counters["render_peak_rise_MB"] = riseMb;
  state.counters["one_bitmap_MB"] = wholeBitmapMb;
}
// The floor: 2,000 entries. 200 run first, so that the fonts and the first allocations are paid
// there and the rise of the long statement is its own.
BENCHMARK(BM_DueStatementPdf)
    ->ArgNames({"entries"})
    ->Arg(200)
    ->Arg(kFloorEntries)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

class FloorReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const double ms = run.GetAdjustedRealTime();
      const bool floor = run.benchmark_name().find("entries:2000") != std::string::npos;
      GetOutputStream() << "  " << run.benchmark_name() << ": " << ms << " ms, " << ms / kFloorMs
                        << " of the 1.5 s floor" << (floor ? (ms <= kFloorMs ? " (floor met)" : " (FLOOR MISSED)") : "")
                        << "\n";
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  FloorReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
