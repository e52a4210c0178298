// A4 invoices: milliseconds per page from the invoice data to PDF bytes (build the page
// elements, render each at 794 px and 2.5, write the PDF), and the PDF's size, for 1, 35 and
// 100 item lines in English and Bengali.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>

#include "features/printing/public/invoice/policy_markup.h"
#include "features/printing/public/invoice/invoice_pages.h"
#include "features/printing/public/print_output.h"

namespace {

using namespace ivrelt;
using namespace ivrelt::invoice;

// Only the lines are replaced; everything else stays as the sample invoice has it.
InvoiceData invoiceOf(int lines, bool bengali) {
  InvoiceData data = sampleInvoice();
  data.lines.clear();
  for (int i = 0; i < lines; ++i) {
    InvoiceLine line;
    // In a Bengali invoice every third line, from the first on, has a Bengali name: 12 of 35. The
    // others stay English, so both scripts are shaped on one page.
    line.name = bengali && i % 3 == 0 ? QStringLiteral("ইউএসবি টাইপ-সি দ্রুত চার্জিং কেবল %1").arg(i + 1)
                                      : QStringLiteral("Router dual band, model %1").arg(i + 1);
    if (i % 4 == 0) line.variant = QStringLiteral("Black");
    if (i % 5 == 0) line.serials = {QStringLiteral("SN%1A").arg(i), QStringLiteral("SN%1B").arg(i)};
    line.quantity = 1 + i % 3;
    line.unitPrice = QStringLiteral("1250.00");
    line.vat = QStringLiteral("62.50");
    line.lineTotal = QStringLiteral("1250.00");
    data.lines.push_back(line);
  }
  return data;
}

InvoiceAssets padDesign() {
  InvoiceAssets assets;
  assets.settings = plainInvoiceSettings(QStringLiteral("Nodi Mobile"), QStringLiteral("01711-000000"));
  assets.settings.layout = api::InvoiceSettingsDtoLayout::digitalPad;
  assets.settings.store.bin = QStringLiteral("000123456-0101");
  assets.settings.store.address = QStringLiteral("12 Station Road, Tangail");
  assets.settings.policyEnabled = true;
  assets.settings.policyPlacement = api::InvoiceSettingsDtoPolicyPlacement::footer;
  // The markup is turned into policy HTML here, once, before the clock starts, so it is no part of
  // the cost per page.
  assets.settings.policyHtml =
      markupToPolicy(QStringLiteral("### Warranty\n- Keep the box and the bill.\n- No warranty on burnt parts."));
  return assets;
}

// The first argument is the number of lines, the second the language, which sets both the item
// names and the page's own strings.
void BM_InvoicePdf(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const bool bengali = state.range(1) != 0;
  const InvoiceAssets assets = padDesign();
  const InvoiceData data = invoiceOf(lines, bengali);
  const PosStrings strings(bengali ? QStringLiteral("bn") : QStringLiteral("en"));
  size_t bytes = 0;
  size_t pages = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    doc::Elements built = invoicePages(assets, data, Instant::nowUtc(), strings);
    const QByteArray pdf = pagesPdf(built, QStringLiteral("INV-1"));
    // Keeps the compiler from dropping the PDF as an unused result.
    benchmark::DoNotOptimize(pdf.data());
    bytes = static_cast<size_t>(pdf.size());
    pages = built.size();
  }
  state.counters["pages"] = static_cast<double>(pages);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The whole loop's time shared over iterations and pages: 600 ms for 10 iterations of 3 pages
  // gives 20 ms. The page count is that of the last iteration, and is 0 until the loop has run.
  state.counters["ms_per_page"] = ms / static_cast<double>(state.iterations()) / static_cast<double>(pages);
  state.counters["pdf_kB"] = static_cast<double>(bytes) / 1024;
}
// Three line counts by two languages make six runs, timed by the wall clock rather than by
// processor time.
BENCHMARK(BM_InvoicePdf)
    ->ArgsProduct({{1, 35, 100}, {0, 1}})
    ->ArgNames({"lines", "bn"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application is made, which reads the variable. A platform already chosen
  // by the caller is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // The fonts load on the first page drawn; that is not the cost of a page.
  pagesPdf(invoicePages(padDesign(), invoiceOf(1, true), Instant::nowUtc(), PosStrings(QStringLiteral("bn"))),
           QStringLiteral("warm-up"));
  // Called after the warm-up page, and takes the library's own flags out of argv.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
