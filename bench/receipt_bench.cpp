// An 80 mm receipt of 50 item lines rendered to PDF bytes must take at most 100 ms on one core.
// Each configuration runs the print road as printing runs it (the element built and measured,
// then painted band by band into the PDF writer) and reports the stages of the same receipt:
// layout (the element tree built and measured), paint (the drawing calls, recorded without
// pixels), image (the bands' pixels at the print's pixel ratio) and PDF (the bands deflated and
// the document written).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPicture>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "core/api/generated/models/common.h"
#include "core/api/generated/models/pos_counter.h"
#include "features/printing/model/image_pdf.h"
#include "features/printing/public/document/render.h"
#include "features/printing/public/print_output.h"
#include "features/printing/public/receipt_printing.h"
#include "features/printing/public/receipt_view.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;

constexpr double kFloorMs = 100;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Names of about 30 characters, a variant label on every line, two serials on every third line,
// Bengali names on a third of the lines.
api::ReceiptDto receiptOf(int lines) {
  PosContext shop;
  shop.store.name = QStringLiteral("Nodi Mobile & Electronics");
  shop.store.phone = QStringLiteral("01711-000000");
  shop.memberName = QStringLiteral("Sumi Akter");
  shop.settings.receiptBarcode = true;
  api::ReceiptDto r = testReceipt(shop, PosStrings(QStringLiteral("en")));
  r.store.address = QStringLiteral("House 12, Road 4, Dhanmondi, Dhaka");
  r.store.bin = QStringLiteral("000123456-0101");
  r.invoice.thermalPolicy = QStringLiteral("Goods once sold are exchanged within 7 days with the receipt.");
  r.sale.items.clear();
  for (int i = 0; i < lines; ++i) {
    api::SaleItemDto item;
    item.id = QStringLiteral("i-%1").arg(i);
    item.name = i % 3 == 1 ? QStringLiteral("স্যামসাং গ্যালাক্সি চার্জার ২৫ ওয়াট %1").arg(i)
                           : QStringLiteral("USB-C fast charging cable %1m").arg(i % 3 + 1);
    item.variantLabel = QStringLiteral("Black / 1 m");
    item.sku = QStringLiteral("SKU-%1").arg(i);
    item.unitPrice = QStringLiteral("1150.00");
    item.quantity = 1 + i % 2;
    item.discountTotal = i % 4 == 0 ? QStringLiteral("50.00") : QStringLiteral("0.00");
    item.taxTotal = QStringLiteral("150.00");
    item.lineTotal = QStringLiteral("1150.00");
    item.refundedQuantity = 0;
    if (i % 3 == 0) {
      for (int s = 0; s < 2; ++s) {
        api::SaleSerialDto serial;
        serial.serial = QStringLiteral("35%1%2").arg(i, 10, 10, QLatin1Char('0')).arg(s);
        serial.status = api::SaleSerialDtoStatus::sold;
        serial.warrantyEndsAt = QStringLiteral("2027-12-15T00:00:00Z");
        item.serials.push_back(serial);
      }
    }
    r.sale.items.push_back(item);
  }
  return r;
}

ReceiptView viewOf(int paper, int lines) {
  ReceiptView v;
  v.receipt = receiptOf(lines);
  v.paper = paper;
  v.texts = PosStrings(QStringLiteral("en"));
  v.printTime = Instant::nowUtc();
  v.qr = ReceiptQr{QStringLiteral("receipt.qrShop"), QStringLiteral("https://nodi.example/shop")};
  return v;
}

// Processor time of this thread: what the road costs on one core, whoever else shares it.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// Bands of the image stage, timed apart from the PDF writing that takes them.
struct StageClock {
  double image = 0;
  double pdf = 0;
};

// The staged copy of the print road: the same bands into the same writer, each side timed.
QByteArray stagedPdf(const doc::Element& element, const PaperLayout& sheet, int paper, StageClock& clock) {
  const int width = qRound(sheet.captureWidth * sheet.pixelRatio);
  const int height = doc::renderedRows(element, sheet.pixelRatio);
  auto t = Clock::now();
  ImagePdf pdf(QStringLiteral("Receipt"));
  double writing = 0;
  const auto write = [&](const QImage& band) {
    const auto w = Clock::now();
    pdf.addRows(band);
    writing += msSince(w);
  };
  const ImagePdf::Pixels pixels = element.blackAndWhite() ? ImagePdf::Pixels::mono : ImagePdf::Pixels::gray;
  // Page geometry does not change the work; rows per page do.
  const int rowsPerPage = sheet.roll ? height : qRound(width * 277.0 / 190.0);
  for (int from = 0; from < std::max(height, 1); from += rowsPerPage) {
    const int to = std::min(height, from + rowsPerPage);
    pdf.beginPage(rollPageSize(paper, width, to - from), QRectF(10, 10, 200, 200), width, to - from, pixels);
    doc::renderRows(element, sheet.pixelRatio, from, to, 1024, doc::Tone::gray, write);
  }
  const double bands = msSince(t);
  t = Clock::now();
  QByteArray out = pdf.finish();
  clock.image += bands - writing;
  clock.pdf += writing + msSince(t);
  return out;
}

void BM_ReceiptPdf(benchmark::State& state) {
  const int paper = int(state.range(0));
  const int lines = int(state.range(1));
  const ReceiptView view = viewOf(paper, lines);
  const PaperLayout sheet = paperLayout(paper);
  double layout = 0, paint = 0, roadCpu = 0;
  StageClock stages;
  qint64 bytes = 0;
  for (auto _ : state) {
    // The print road, timed as a whole, in wall time and in this thread's processor time.
    const auto start = Clock::now();
    const double cpuStart = threadCpuMs();
    doc::ElementPtr element = view.build();
    QByteArray out = receiptPdf(*element, paper);
    state.SetIterationTime(msSince(start) / 1000);
    roadCpu += threadCpuMs() - cpuStart;
    bytes = out.size();
    benchmark::DoNotOptimize(out);

    // Its stages, one after the other on the same receipt.
    auto t = Clock::now();
    doc::ElementPtr staged = view.build();
    staged->measure(sheet.captureWidth);
    layout += msSince(t);
    t = Clock::now();
    {
      QPicture sink;
      QPainter painter(&sink);
      staged->paint(painter);
    }
    paint += msSince(t);
    QByteArray written = stagedPdf(*staged, sheet, paper, stages);
    benchmark::DoNotOptimize(written);
  }
  const double n = double(state.iterations());
  state.counters["road_cpu_ms"] = roadCpu / n;
  state.counters["layout_ms"] = layout / n;
  state.counters["paint_ms"] = paint / n;
  state.counters["image_ms"] = stages.image / n;
  state.counters["pdf_ms"] = stages.pdf / n;
  state.counters["pdf_kB"] = double(bytes) / 1024;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // The process's peak so far: run one configuration alone (--benchmark_filter) to read its own.
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024;
}

// The floor: 80 mm, 50 lines. Its ratio to 100 ms is printed after the run.
BENCHMARK(BM_ReceiptPdf)
    ->ArgNames({"paper", "lines"})
    ->Args({80, 50})
    ->Args({80, 1})
    ->Args({80, 10})
    ->Args({80, 200})
    ->Args({80, 500})
    ->Args({58, 50})
    ->Args({0, 50})
    ->Args({0, 500})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Prints each run's time against the floor after the usual table.
class FloorReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const double ms = run.GetAdjustedRealTime();  // in the benchmark's unit, milliseconds
      GetOutputStream() << "  " << run.benchmark_name() << ": " << ms << " ms, " << ms / kFloorMs
                        << " of the 100 ms floor"
                        << (run.benchmark_name().find("paper:80/lines:50/") != std::string::npos
                                ? (ms <= kFloorMs ? " (floor met)" : " (FLOOR MISSED)")
                                : "")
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
