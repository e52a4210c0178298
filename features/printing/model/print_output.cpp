#include "features/printing/public/print_output.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

#include "app/settings/device_settings.h"
#include "core/api/api_problem.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "features/printing/model/image_pdf.h"
#include "features/printing/public/document/render.h"

namespace ivrelt {

namespace {

constexpr qreal kA4WidthMm = 210;
constexpr qreal kA4HeightMm = 297;
constexpr qreal kA4MarginMm = 10;
constexpr qreal kBoxWidthMm = kA4WidthMm - 2 * kA4MarginMm;
constexpr qreal kBoxHeightMm = kA4HeightMm - 2 * kA4MarginMm;
constexpr qreal kRollTopMm = 2;
constexpr qreal kRollBottomMm = 6;
constexpr qreal kPageElementWidth = 794;
constexpr qreal kPageElementRatio = 2.5;
// Rows painted at a time: about 0.8 MB of an 80 mm roll, 2 MB of A4.
constexpr int kBandRows = 1024;

QSizeF a4Points() { return QSizeF(kA4WidthMm, kA4HeightMm) * kPointsPerMm; }

// Where a roll's image of these pixels sits on its page: the image width, centred, 2 mm down.
QRectF rollPlace(const PaperLayout& sheet, int width, int height) {
  const qreal side = (sheet.paperMm - sheet.imageMm) / 2 * kPointsPerMm;
  const qreal w = sheet.imageMm * kPointsPerMm;
  return {side, kRollTopMm * kPointsPerMm, w, width > 0 ? w * height / width : 0};
}

// The image rows [from, to) of A4 page k, for an image `width` pixels wide and `height` tall.
std::pair<int, int> a4Rows(int k, int width, int height) {
  const qreal rowsPerPage = width * kBoxHeightMm / kBoxWidthMm;
  return {std::min(height, qRound(k * rowsPerPage)), std::min(height, qRound((k + 1) * rowsPerPage))};
}

// Rows of an A4 page in its content box, from the top margin down, at the box width.
QRectF a4Place(int width, int rows) {
  const qreal margin = kA4MarginMm * kPointsPerMm;
  const qreal w = kBoxWidthMm * kPointsPerMm;
  return {margin, margin, w, width > 0 ? w * rows / width : 0};
}

// Rows of an image without copying them: a view that lives no longer than the image.
QImage rowsOf(const QImage& image, int from, int to) {
  return QImage(image.constScanLine(from), image.width(), to - from, image.bytesPerLine(), image.format());
}

}  // namespace

PaperLayout paperLayout(int paper) {
  if (paper == 58) return {.roll = true, .captureWidth = 181, .pixelRatio = 3, .paperMm = 58, .imageMm = 48};
  if (paper == 80) return {.roll = true, .captureWidth = 272, .pixelRatio = 3, .paperMm = 80, .imageMm = 72};
  return {};
}

QSizeF rollPageSize(int paper, qreal pixelWidth, qreal pixelHeight) {
  const PaperLayout sheet = paperLayout(paper);
  const qreal imageHeightPt = pixelWidth > 0 ? sheet.imageMm * kPointsPerMm * pixelHeight / pixelWidth : 0;
  return {sheet.paperMm * kPointsPerMm, imageHeightPt + (kRollTopMm + kRollBottomMm) * kPointsPerMm};
}

int a4PageCount(qreal pixelWidth, qreal pixelHeight) {
  if (pixelWidth <= 0 || pixelHeight <= 0) return 1;
  // In millimetres on paper: the image is 190 mm wide, each page holds 277 mm of it.
  return std::max(1, static_cast<int>(std::ceil(pixelHeight * kBoxWidthMm / (pixelWidth * kBoxHeightMm))));
}

QByteArray receiptPdf(const QImage& image, int paper) {
  const PaperLayout sheet = paperLayout(paper);
  ImagePdf pdf(QStringLiteral("Receipt"));
  if (sheet.roll) {
    pdf.addPage(rollPageSize(paper, image.width(), image.height()), rollPlace(sheet, image.width(), image.height()),
                image);
    return pdf.finish();
  }
  const int pages = a4PageCount(image.width(), image.height());
  for (int k = 0; k < pages; ++k) {
    // Each page carries only its own rows.
    const auto [from, to] = a4Rows(k, image.width(), image.height());
    if (to <= from) {
      pdf.beginPage(a4Points(), {}, 0, 0, ImagePdf::Pixels::gray);
      continue;
    }
    pdf.addPage(a4Points(), a4Place(image.width(), to - from), rowsOf(image, from, to));
  }
  return pdf.finish();
}

QByteArray receiptPdf(doc::Element& element, int paper, std::optional<doc::Tone> tone) {
  const PaperLayout sheet = paperLayout(paper);
  element.measure(sheet.captureWidth);
  const int width = qRound(sheet.captureWidth * sheet.pixelRatio);
  const int height = doc::renderedRows(element, sheet.pixelRatio);
  // A black-and-white receipt goes as 1 bit a pixel: an eighth of the bytes to deflate and carry,
  // and all a thermal head prints anyway. The bands are painted in gray and thresholded as written.
  const bool mono = tone ? *tone == doc::Tone::monochrome : element.blackAndWhite();
  const ImagePdf::Pixels pixels = mono ? ImagePdf::Pixels::mono : ImagePdf::Pixels::gray;
  ImagePdf pdf(QStringLiteral("Receipt"));
  const auto write = [&pdf](const QImage& band) { pdf.addRows(band); };
  if (sheet.roll) {
    // One page however long: painted and written band by band, never one bitmap of the whole.
    pdf.beginPage(rollPageSize(paper, width, height), rollPlace(sheet, width, height), width, height, pixels);
    doc::renderRows(element, sheet.pixelRatio, 0, height, kBandRows, doc::Tone::gray, write);
    return pdf.finish();
  }
  const int pages = a4PageCount(width, height);
  for (int k = 0; k < pages; ++k) {
    const auto [from, to] = a4Rows(k, width, height);
    pdf.beginPage(a4Points(), a4Place(width, to - from), width, to - from, pixels);
    doc::renderRows(element, sheet.pixelRatio, from, to, kBandRows, doc::Tone::gray, write);
  }
  return pdf.finish();
}

QByteArray pagesPdf(const std::vector<doc::ElementPtr>& pages, const QString& title) {
  ImagePdf pdf(title);
  for (const doc::ElementPtr& page : pages) {
    const QImage image = doc::renderToImage(*page, kPageElementWidth, kPageElementRatio, doc::Tone::color);
    pdf.addPage(a4Points(), QRectF(QPointF(0, 0), a4Points()), image);
  }
  return pdf.finish();
}

QCoro::Task<PrintOutcome> sendPdf(platform::Printing& service, PrintSettings settings, QByteArray pdf, QString jobName,
                                  bool dialog, bool ownSettingsWhenDirect) {
  // The same finished bytes for every job, whatever page format a job asks with.
  const platform::PdfSource source = [pdf] { return pdf; };
  if (dialog || !settings.printerUrl) {
    const platform::PrintRequest request{.jobName = jobName, .useOwnSettings = true};
    const bool printed = co_await service.printWithDialog(request, source);
    co_return PrintOutcome{.printed = printed};
  }
  const platform::PrinterEntry printer{.id = *settings.printerUrl, .name = settings.shownName()};
  const platform::PrintRequest request{.jobName = jobName, .useOwnSettings = ownSettingsWhenDirect};
  bool printed = false;
  for (int copy = 0; copy < std::clamp(settings.copies, 1, 3); ++copy) {
    printed = co_await service.printDirect(printer, request, source);
    if (!printed) break;
  }
  co_return PrintOutcome{.printed = printed, .printer = settings.shownName()};
}

namespace {

// A problem every caller shows with its message (the till's toast, a screen's snack bar): with
// no printing there is nothing the user could have cancelled.
ApiProblem printingUnavailable(const PosStrings& strings) {
  return ApiProblem(ApiProblemKind::unknown, {.messages = {strings("desk.printer.unavailable")}});
}

platform::Printing& printingOf(ProviderContainer& container) {
  platform::PlatformServices* services = container.read(platformServicesProvider);
  platform::Printing* printing = services ? services->get<platform::Printing>() : nullptr;
  if (!printing) throw printingUnavailable(container.read(stringsProvider));
  return *printing;
}

QCoro::Task<PrintOutcome> sendOrFail(platform::Printing& service, PrintSettings settings, QByteArray pdf,
                                     QString jobName, bool dialog, bool ownSettingsWhenDirect, PosStrings strings) {
  std::optional<PrintOutcome> outcome;
  try {
    outcome = co_await sendPdf(service, std::move(settings), std::move(pdf), std::move(jobName), dialog,
                               ownSettingsWhenDirect);
  } catch (const platform::PrintingUnavailable& missing) {
    qWarning().noquote() << missing.what();
  }
  if (!outcome) throw printingUnavailable(strings);
  co_return *outcome;
}

}  // namespace

QCoro::Task<PrintOutcome> printRendered(ProviderContainer& container, doc::ElementPtr element, QString jobName,
                                        int paper) {
  const PrintSettings settings = container.read(printSettingsProvider);
  const PosStrings strings = container.read(stringsProvider);
  platform::Printing& service = printingOf(container);
  QByteArray pdf = receiptPdf(*element, paper);
  co_return co_await sendOrFail(service, settings, std::move(pdf), jobName, false, false, strings);
}

QCoro::Task<PrintOutcome> printPages(ProviderContainer& container, std::vector<doc::ElementPtr> pages, QString jobName,
                                     bool dialog) {
  const PrintSettings settings = container.read(printSettingsProvider);
  const PosStrings strings = container.read(stringsProvider);
  platform::Printing& service = printingOf(container);
  QByteArray pdf = pagesPdf(pages, jobName);
  co_return co_await sendOrFail(service, settings, std::move(pdf), jobName, dialog, true, strings);
}

const FutureProvider<std::vector<platform::PrinterEntry>> printersProvider{
    "printersProvider",
    [](Ref& ref) -> QCoro::Task<std::vector<platform::PrinterEntry>> {
      platform::PlatformServices* services = ref.read(platformServicesProvider);
      platform::Printing* printing = services ? services->get<platform::Printing>() : nullptr;
      if (!printing) co_return {};
      std::vector<platform::PrinterEntry> out;
      try {
        out = co_await printing->printers();
      } catch (...) {
        out.clear();
      }
      co_return out;
    },
    Lifetime::autoDispose};

}  // namespace ivrelt
