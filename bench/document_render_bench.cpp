// A receipt-length document (about 50 text rows) at the 80 mm capture width: laid out, painted,
// rendered to an image and put into a roll PDF, each stage timed on its own.
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>

#include "features/printing/model/document/codes.h"
#include "features/printing/public/document/element.h"
#include "features/printing/public/document/render.h"
#include "features/printing/public/print_output.h"

namespace {

namespace doc = ivrelt::doc;
using Clock = std::chrono::steady_clock;

// In logical units; at the pixel ratio of 3 used below, the bitmap is 816 pixels wide.
constexpr qreal kWidth = 272;
constexpr int kRows = 50;

// The document under test; swap in the real receipt builder here.
doc::ElementPtr benchDocument() {
  doc::Elements children{doc::text(QStringLiteral("Corner Shop"), 16, true, Qt::AlignHCenter),
                         doc::text(QStringLiteral("কোণার দোকান, ঢাকা"), 12, false, Qt::AlignHCenter),
                         doc::dashedRule()};
  std::vector<doc::Elements> lines;
  for (int i = 0; i < kRows; ++i) {
    // Each line has two cells to match the table's two columns. Row 5 reads x2 and ৳155.00.
    lines.push_back({doc::text(QStringLiteral("Item %1 চা পাতা x%2").arg(i).arg(i % 4 + 1)),
                     doc::text(QStringLiteral("৳%1.00").arg(120 + i * 7))});
  }
  children.push_back(doc::table({{.flex = 1}, {.width = -1, .align = Qt::AlignRight}}, std::move(lines), 8, 4));
  children.push_back(doc::rule());
  // A fixed text, not the sum of the rows above.
  children.push_back(doc::row({doc::flexible(doc::text(QStringLiteral("Total"), 14, true)),
                               doc::text(QStringLiteral("৳12,345.00"), 14, true)}));
  children.push_back(doc::code128(QStringLiteral("S-100234"), 36, 1.5));
  children.push_back(doc::qrCode(QStringLiteral("https://shop.t/s/100234"), 72));
  return doc::box(doc::column(std::move(children), 6, Qt::AlignLeft), {.padding = QMarginsF(8, 8, 8, 8)});
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes a time stamp between stages and reports each stage's mean per iteration. The document is
// rebuilt every round, before the first stamp, so each layout starts from an unmeasured tree. The
// benchmark's own time includes that building and so exceeds the sum of the stages.
void BM_ReceiptStages(benchmark::State& state) {
  double layout = 0, paint = 0, image = 0, pdf = 0;
  qint64 pdfBytes = 0;
  for (auto _ : state) {
    doc::ElementPtr receipt = benchDocument();
    const auto t0 = Clock::now();
    const QSizeF size = receipt->measure(kWidth);
    const auto t1 = Clock::now();
    // The height comes from measure(), so layout has to come first. Allocating and filling the
    // canvas count towards the paint stage.
    QImage canvas(qRound(kWidth * 3), qRound(size.height() * 3), QImage::Format_Grayscale8);
    // A new QImage has undefined pixels, so the background must be filled before anything is
    // drawn.
    canvas.fill(Qt::white);
    // Lets the document paint in logical units: 816 pixels at ratio 3 are 272 units.
    canvas.setDevicePixelRatio(3);
    {
      // The inner scope ends the painter before the next stamp, so finishing the painting is timed
      // too.
      QPainter painter(&canvas);
      painter.setRenderHint(QPainter::Antialiasing);
      receipt->paint(painter);
    }
    const auto t2 = Clock::now();
    // A separate render that does not use the canvas above; its image is what the PDF stage
    // receives, so that stage contains no rendering of the document.
    const QImage rendered = doc::renderToImage(*receipt, kWidth);
    const auto t3 = Clock::now();
    const QByteArray bytes = ivrelt::receiptPdf(rendered, 80);
    const auto t4 = Clock::now();
    // Keeps the compiler from treating the PDF as an unused result.
    benchmark::DoNotOptimize(bytes.constData());
    layout += ms(t1 - t0);
    paint += ms(t2 - t1);
    image += ms(t3 - t2);
    pdf += ms(t4 - t3);
    pdfBytes = bytes.size();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["layout_ms"] = layout / n;
  state.counters["paint_ms"] = paint / n;
  state.counters["image_ms"] = image / n;
  state.counters["pdf_ms"] = pdf / n;
  state.counters["pdf_kB"] = static_cast<double>(pdfBytes) / 1024.0;
}
BENCHMARK(BM_ReceiptStages)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which chooses its platform plugin when constructed. A
  // non-empty value from the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
