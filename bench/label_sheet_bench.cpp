// The label sheet of 1,000 items, two copies each, on A4 (31 sheets): the PDF bytes made on the
// worker while a 1 ms timer on the UI thread measures how late it fires. Goals: the bytes within
// 2 s in a release build, and no UI-thread stall above 16 ms (one frame) meanwhile.
//
//   label_sheet_bench [rounds]   (5 by default)
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/ui/theme_fonts.h"
#include "features/inventory/model/label_sheet.h"

using namespace ivrelt;
using namespace ivrelt::inventory;

namespace {

// The median build is held against this, while the frame below is held against the worst stall of
// all rounds.
constexpr double kFloorMs = 2000.0;
constexpr double kFrameMs = 16.0;
constexpr int kItems = 1000;
constexpr int kCopies = 2;

// The labels are uneven on purpose of layout: every seventh name is Bengali, every tenth label has
// no barcode and every third has an extra text. Label 0 is all three at once.
std::vector<api::LabelDto> benchLabels() {
  std::vector<api::LabelDto> labels;
  labels.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    Json json{
        {"variantId", "v-" + std::to_string(i)},
        {"productName",
         i % 7 == 0 ? std::string("\xE0\xA6\xAE\xE0\xA7\x81\xE0\xA6\xA1\xE0\xA6\xBC\xE0\xA6\xBF ") + std::to_string(i)
                    : "Shapla Miniket Rice " + std::to_string(i)},
        {"sku", "RIC-" + std::to_string(1000 + i)},
        {"price", std::to_string(100 + i) + ".00"},
        {"currency", "BDT"}};
    // 1000000 + i stays at seven digits for all 1,000 items, so each barcode has 13 digits: item 1
    // gets 2000001000001.
    if (i % 10 != 0) json["barcode"] = "200000" + std::to_string(1000000 + i);
    if (i % 3 == 0) json["label"] = "5 kg";
    labels.push_back(api::LabelDto::fromJson(json));
  }
  return labels;
}

// Counts pages by searching the raw bytes, which holds only while each page writes its own
// uncompressed /MediaBox.
int pagesOf(const QByteArray& pdf) { return int(pdf.count("/MediaBox")); }

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // Text that is not a number reads as 0 and is raised to 1, so there is always a build to take
  // the median of.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!registerFonts()) {
    std::fprintf(stderr, "fonts did not load\n");
    return 1;
  }
  const std::vector<api::LabelDto> labels = benchLabels();
  // Once before timing: the first document loads and shapes the faces.
  (void)buildLabelPdf(labels, 1, LabelSize::a4, true);

  std::vector<double> builds;
  double worstStall = 0;
  int pages = 0;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer sinceTick;
    qint64 lastTick = 0;
    qint64 worstLateNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = sinceTick.nsecsElapsed();
      // The gap since the last tick, less the 1 ms that was asked for: ticks 5.3 ms apart count as
      // 4.3 ms late. An early tick gives a negative figure, which the maximum ignores.
      worstLateNs = std::max(worstLateNs, now - lastTick - 1'000'000);
      lastTick = now;
    });
    QElapsedTimer clock;
    // Started before the ticker, since each tick reads it; lastTick is 0 to match this moment.
    sinceTick.start();
    ticker.start();
    clock.start();
    // Waits in a nested event loop, so the ticker goes on firing on this thread. A plain blocking
    // wait would itself be the stall.
    const QByteArray pdf = QCoro::waitFor(buildLabelPdfOnWorker(labels, kCopies, LabelSize::a4, true));
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    ticker.stop();
    builds.push_back(ms);
    worstStall = std::max(worstStall, double(worstLateNs) / 1e6);
    pages = pagesOf(pdf);
  }
  std::sort(builds.begin(), builds.end());
  // With an even number of rounds this is the upper of the two middle builds: the third fastest of
  // four.
  const double median = builds[builds.size() / 2];
  std::printf("label sheet: %d labels x %d copies on A4, %d pages\n", kItems, kCopies, pages);
  std::printf("bytes made off the UI thread: median %.1f ms, best %.1f ms, worst %.1f ms over %d rounds\n", median,
              builds.front(), builds.back(), rounds);
  std::printf("  floor %.0f ms: median at %.3f of it (%s)\n", kFloorMs, median / kFloorMs,
              median <= kFloorMs ? "met" : "MISSED");
  std::printf("UI-thread stall meanwhile: worst %.2f ms\n", worstStall);
  std::printf("  floor %.0f ms: at %.3f of it (%s)\n", kFrameMs, worstStall / kFrameMs,
              worstStall <= kFrameMs ? "met" : "MISSED");
  // The page count is checked too, so a fast but incomplete sheet fails: 2,000 labels fill 31
  // sheets at 65 a sheet.
  return pages == 31 && median <= kFloorMs && worstStall <= kFrameMs ? 0 : 1;
}
