// A payment voucher of 40 lines, from the press of its print button to the PDF bytes handed to
// the system's print dialog: the lines grouped, the sheet laid out over its pages, each page
// rendered and written. Prints the milliseconds, their ratio to the 300 ms floor and the pages.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfDocument>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

#include "app/settings/device_settings.h"
#include "core/platform/printing.h"
#include "core/providers.h"
#include "core/state/provider_container.h"
#include "features/printing/public/print_output.h"
#include "features/suppliers/model/supplier_voucher.h"

namespace {

using namespace ivrelt;

// Divisor of the two ratio counters: a mean of 150 ms is reported as 0.5, and a ratio above 1
// means the floor was missed. The figure is only reported; missing it fails nothing.
constexpr double kFloorMs = 300;

// The print service's dialog, accepted at once: it asks for the bytes and notes when they came.
class TimingPrinting final : public platform::Printing {
 public:
  QStringList printerNames() override { return {}; }
  QCoro::Task<std::vector<platform::PrinterEntry>> printers() override { co_return {}; }
  // The work being timed happens inside pdf(), so the clock is read after it returns. Reading it
  // before would leave out whatever the source does to produce the bytes.
  QCoro::Task<bool> printWithDialog(platform::PrintRequest, platform::PdfSource pdf) override {
    bytes = pdf();
    handed = std::chrono::steady_clock::now();
    co_return true;
  }
  // Touches neither bytes nor handed, so only a print that goes through the dialog yields a
  // figure.
  QCoro::Task<bool> printDirect(platform::PrinterEntry, platform::PrintRequest, platform::PdfSource) override {
    co_return false;
  }
  void printRaw(const QString&, const QString&, const QByteArray&) override {}

  // Overwritten by each dialog print, so after the timed loop it holds the last voucher alone.
  QByteArray bytes;
  std::chrono::steady_clock::time_point handed;
};

// Builds the supplier through fromJson, as if it had come from the service. Payment ids run from
// "pay-0", the id both callers ask to print, so lines must be at least 1.
api::SupplierDetailDto voucherSupplier(int lines) {
  Json payments = Json::array();
  for (int i = 0; i < lines; ++i) {
    char at[40];
    // Payments lie 20 ms apart within one second: the last of 40 gets .780. The three-digit field
    // holds up to i = 49; i = 50 would write .1000 and no longer be a millisecond part.
    std::snprintf(at, sizeof at, "2026-12-11T04:00:00.%03dZ", i * 20);
    Json p{{"id", "pay-" + std::to_string(i)},
           {"amount", "1250.50"},
           {"method", "CASH"},
           {"by", Json{{"id", "u1"}, {"name", "Owner"}}},
           {"createdAt", at}};
    // Rows differ on purpose in what they carry: of 40, the 20 even ones name a purchase order and
    // six (0, 7, 14, 21, 28, 35) have a note, so row 0 has both and row 1 neither.
    if (i % 2 == 0) p["purchaseOrderNumber"] = "PO-" + std::to_string(1000 + i);
    if (i % 7 == 0) p["note"] = "Paid at the warehouse";
    payments.push_back(p);
  }
  return api::SupplierDetailDto::fromJson(Json{{"id", "sup-1"},
                                               {"name", "Rahim Traders"},
                                               {"balance", "0.00"},
                                               {"isActive", true},
                                               {"purchaseCount", 0},
                                               {"createdAt", "2026-11-01T04:00:00.000Z"},
                                               {"phone", "01711000000"},
                                               {"address", "12 Station Road, Tangail"},
                                               {"purchaseOrders", Json::array()},
                                               {"openOrders", Json::array()},
                                               {"payments", payments},
                                               {"purchasedTotal", "0.00"},
                                               {"paidTotal", "0.00"},
                                               {"returnedTotal", "0.00"},
                                               {"returns", Json::array()},
                                               {"refunds", Json::array()},
                                               {"oldDues", Json::array()},
                                               {"oldDueTotal", "0.00"}});
}

// Counts pages by reading the finished PDF back, so the figure describes the bytes handed over and
// not what the layout intended.
int pdfPages(const QByteArray& bytes) {
  QPdfDocument doc;
  QBuffer buffer;
  // Must come before open(): QBuffer ignores setData on an open buffer.
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  doc.load(&buffer);
  return doc.pageCount();
}

// Each pass prints the same voucher through a container whose print service is the fake above. The
// counters come from the fake's own time stamp, so they stop at the bytes, while the benchmark's
// time column covers the whole pass.
void BM_VoucherPressToBytes(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const bool bengali = state.range(1) != 0;
  const PosStrings strings(bengali ? QStringLiteral("bn") : QStringLiteral("en"));
  auto printing = std::make_unique<TimingPrinting>();
  // Kept because ownership moves into services on the next lines; the pointer is good for as long
  // as services holds the object.
  TimingPrinting* fake = printing.get();
  // Declared before the container, which is given its address, so that it is destroyed after it.
  platform::PlatformServices services;
  services.add(std::move(printing));
  ProviderContainer container({override(platformServicesProvider, &services), override(stringsProvider, strings)});
  const api::SupplierDetailDto supplier = voucherSupplier(lines);
  double worst = 0;
  double total = 0;
  for (auto _ : state) {
    const auto pressed = std::chrono::steady_clock::now();
    // waitFor runs an event loop until the task is done, so the loop body stays synchronous and
    // passes never overlap.
    const bool printed = QCoro::waitFor(printPaymentVoucher(container, QStringLiteral("BDT"), QStringLiteral("pay-0"),
                                                            QStringLiteral("Nodi Mobile"),
                                                            QStringLiteral("01811-000111"), supplier, strings));
    // Ends at the moment the bytes were ready; what the task does after the dialog returns is not
    // counted.
    const double ms = std::chrono::duration<double, std::milli>(fake->handed - pressed).count();
    if (!printed) state.SkipWithError("not printed");
    worst = std::max(worst, ms);
    total += ms;
  }
  // The mean over all passes: ten passes totalling 800 ms give 80 here and about 0.27 as the
  // ratio.
  state.counters["press_to_bytes_ms"] = total / static_cast<double>(state.iterations());
  state.counters["worst_ms"] = worst;
  state.counters["ratio_to_300ms"] = total / static_cast<double>(state.iterations()) / kFloorMs;
  state.counters["worst_ratio"] = worst / kFloorMs;
  // Read after the loop, so parsing the PDF adds nothing to the timings.
  state.counters["pages"] = pdfPages(fake->bytes);
}
// Gives two runs, 40 lines in English and 40 in Bengali. The pass count is fixed at ten instead of
// being chosen by the library from the elapsed time.
BENCHMARK(BM_VoucherPressToBytes)
    ->ArgsProduct({{40}, {0, 1}})
    ->ArgNames({"lines", "bn"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  // Has to precede the QGuiApplication, which picks its platform plugin while being constructed. A
  // value already set by the caller is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // The fonts load with the first page drawn; that is not the cost of a voucher.
  {
    const PosStrings english(QStringLiteral("en"));
    const api::SupplierDetailDto supplier = voucherSupplier(2);
    // Both languages are drawn once, since the benchmark prints in both and a font first needed by
    // the second would otherwise load inside a timed pass.
    for (const PosStrings& strings : {english, PosStrings(QStringLiteral("bn"))}) {
      const std::vector<api::SupplierPaymentDto> lines = voucherRows(supplier.payments, QStringLiteral("pay-0"));
      (void)pagesPdf(voucher::voucherPages(voucherSheet(supplier, lines, QStringLiteral("Nodi Mobile"), std::nullopt,
                                                        QStringLiteral("BDT"), strings),
                                           strings),
                     QStringLiteral("warm-up"));
    }
  }
  // Takes the library's own flags out of argv, so it must run before the benchmarks do.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
