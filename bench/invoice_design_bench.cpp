// The invoice design page's keystroke in a policy of 20,000 characters of markup: the body
// turned into policy text, the form compared with the saved record, the preview's page built
// anew from the sample invoice (the unchanged policy blocks kept from the last build, as the
// screen keeps them) and painted into the 440 px column. Prints the milliseconds of
// one keystroke and their ratio to the 16 ms of a frame.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>

#include "features/printing/public/invoice/invoice_data.h"
#include "features/printing/public/invoice/invoice_pages.h"
#include "features/printing/public/invoice/invoice_settings.h"
#include "features/printing/public/invoice/policy_markup.h"
#include "features/settings/model/invoice_design.h"

namespace {

using namespace ivrelt;

constexpr double kFrameMs = 16;

QString longMarkup() {
  QString markup;
  for (int section = 0; markup.size() < 19800; ++section) {
    markup += QStringLiteral("## Section %1\n\n").arg(section + 1);
    for (int item = 0; item < 6; ++item)
      markup += QStringLiteral("- A product found faulty on arrival is exchanged within [__] days, **once tested**.\n");
    markup += QStringLiteral("\n");
  }
  return markup.left(20000);
}

// As the screen builds its preview: with the policy blocks of the last build kept (`cached`), or
// every block laid out anew as pages for print are.
void keystroke(benchmark::State& state, bool back, bool cached) {
  api::InvoiceSettingsDto saved = plainInvoiceSettings(QStringLiteral("Corner Store"), QStringLiteral("01700-000001"));
  saved.layout = api::InvoiceSettingsDtoLayout::digitalPad;
  saved.policyEnabled = true;
  saved.policyPlacement = api::InvoiceSettingsDtoPolicyPlacement::everySheet;
  QString markup = longMarkup();
  saved = settings::withPolicyMarkup(saved, markup);
  const PosStrings strings(QStringLiteral("en"));
  QImage column(420, 594, QImage::Format_ARGB32_Premultiplied);
  invoice::PolicyBlockCache blocks;
  const auto start = std::chrono::steady_clock::now();
  int turn = 0;
  for (auto _ : state) {
    markup[markup.size() - 2] = QChar(u'a' + (turn++ % 26));
    const api::InvoiceSettingsDto form = settings::withPolicyMarkup(saved, markup);
    benchmark::DoNotOptimize(form == saved);
    invoice::InvoiceAssets assets;
    assets.settings = settings::previewSettings(form, back);
    const Instant now = Instant::nowUtc();
    doc::Elements pages =
        invoice::invoicePages(assets, invoice::sampleInvoice(now), now, strings, cached ? &blocks : nullptr);
    doc::ElementPtr page = back ? pages.back() : pages.front();
    page->measure(invoice::kPageWidth);
    QPainter painter(&column);
    painter.scale(column.width() / invoice::kPageWidth, column.width() / invoice::kPageWidth);
    page->paint(painter);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                    static_cast<double>(state.iterations());
  state.counters["ms_per_keystroke"] = ms;
  state.counters["ratio_to_16ms"] = ms / kFrameMs;
}

// The parts of a keystroke on their own: the markup turned into policy text, and the pages built.
void BM_PolicyMarkupOnly(benchmark::State& state) {
  const QString markup = longMarkup();
  for (auto _ : state) benchmark::DoNotOptimize(invoice::markupToPolicy(markup));
}
void BM_PolicyPagesOnly(benchmark::State& state) {
  api::InvoiceSettingsDto form = plainInvoiceSettings(QStringLiteral("Corner Store"), QStringLiteral("01700-000001"));
  form = settings::withPolicyMarkup(form, longMarkup());
  invoice::InvoiceAssets assets;
  assets.settings = settings::previewSettings(form, true);
  const PosStrings strings(QStringLiteral("en"));
  for (auto _ : state) {
    const Instant now = Instant::nowUtc();
    benchmark::DoNotOptimize(invoice::invoicePages(assets, invoice::sampleInvoice(now), now, strings).size());
  }
}
BENCHMARK(BM_PolicyMarkupOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolicyPagesOnly)->Unit(benchmark::kMillisecond);

void BM_PolicyKeystrokeFront(benchmark::State& state) { keystroke(state, false, true); }
void BM_PolicyKeystrokeBack(benchmark::State& state) { keystroke(state, true, true); }
void BM_PolicyKeystrokeBackNothingKept(benchmark::State& state) { keystroke(state, true, false); }
BENCHMARK(BM_PolicyKeystrokeFront)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PolicyKeystrokeBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PolicyKeystrokeBackNothingKept)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
