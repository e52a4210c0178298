#include "features/printing/model/print_output.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "features/printing/model/document/render.h"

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

// A PDF writer over a buffer whose painter works in points.
class PdfDocument {
 public:
  PdfDocument(const QString& title, QSizeF firstPagePt) : buffer_(&bytes_) {
    buffer_.open(QIODevice::WriteOnly);
    writer_.emplace(&buffer_);
    writer_->setTitle(title);
    writer_->setCreator(QStringLiteral("Ivrelt"));
    writer_->setResolution(72);
    setPage(firstPagePt);
    painter_.begin(&*writer_);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform);
  }
  QPainter& painter() { return painter_; }
  void newPage(QSizeF pagePt) {
    setPage(pagePt);
    writer_->newPage();
  }
  QByteArray finish() {
    painter_.end();
    writer_.reset();
    return bytes_;
  }

 private:
  void setPage(QSizeF pagePt) {
    writer_->setPageMargins(QMarginsF(0, 0, 0, 0));
    // Millimetres keep the fractions that whole points would round away.
    writer_->setPageSize(QPageSize(pagePt / kPointsPerMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
  }

  QByteArray bytes_;
  QBuffer buffer_;
  std::optional<QPdfWriter> writer_;
  QPainter painter_;
};

QSizeF a4Points() { return QSizeF(kA4WidthMm, kA4HeightMm) * kPointsPerMm; }

// An image with its pixel ratio dropped, so that the painter's target rectangle alone sizes it.
QImage plain(QImage image) {
  image.setDevicePixelRatio(1);
  return image;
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
  const QImage source = plain(image);
  if (sheet.roll) {
    const QSizeF page = rollPageSize(paper, source.width(), source.height());
    PdfDocument pdf(QStringLiteral("Receipt"), page);
    if (!source.isNull()) {
      const qreal side = (sheet.paperMm - sheet.imageMm) / 2 * kPointsPerMm;
      const qreal width = sheet.imageMm * kPointsPerMm;
      pdf.painter().drawImage(QRectF(side, kRollTopMm * kPointsPerMm, width, width * source.height() / source.width()),
                              source);
    }
    return pdf.finish();
  }
  PdfDocument pdf(QStringLiteral("Receipt"), a4Points());
  const int pages = a4PageCount(source.width(), source.height());
  const qreal scale = kBoxWidthMm * kPointsPerMm / std::max(1, source.width());  // points per pixel
  const qreal rowsPerPage = source.width() * kBoxHeightMm / kBoxWidthMm;
  for (int k = 0; k < pages; ++k) {
    if (k > 0) pdf.newPage(a4Points());
    if (source.isNull()) continue;
    // Each page embeds only its own rows: clipping the whole image on every page would carry it n times.
    const int from = qRound(k * rowsPerPage);
    const int to = std::min(source.height(), qRound((k + 1) * rowsPerPage));
    if (to <= from) continue;
    const QImage slice = source.copy(0, from, source.width(), to - from);
    const qreal margin = kA4MarginMm * kPointsPerMm;
    pdf.painter().drawImage(QRectF(margin, margin, slice.width() * scale, slice.height() * scale), slice);
  }
  return pdf.finish();
}

QByteArray a4ReceiptPdf(doc::Element& element) {
  const PaperLayout sheet = paperLayout(0);
  const qreal height = element.measure(sheet.captureWidth).height();
  const int pages = a4PageCount(sheet.captureWidth, height);
  const qreal bandHeight = sheet.captureWidth * kBoxHeightMm / kBoxWidthMm;  // logical px per page
  const qreal scale = kBoxWidthMm * kPointsPerMm / sheet.captureWidth;       // points per logical px
  const qreal margin = kA4MarginMm * kPointsPerMm;
  PdfDocument pdf(QStringLiteral("Receipt"), a4Points());
  for (int k = 0; k < pages; ++k) {
    if (k > 0) pdf.newPage(a4Points());
    const QImage band = doc::renderBand(element, k * bandHeight, bandHeight, sheet.pixelRatio);
    if (band.isNull()) continue;
    const qreal drawn = std::min(bandHeight, height - k * bandHeight);
    pdf.painter().drawImage(QRectF(margin, margin, sheet.captureWidth * scale, drawn * scale), plain(band));
  }
  return pdf.finish();
}

QByteArray pagesPdf(const std::vector<doc::ElementPtr>& pages, const QString& title) {
  PdfDocument pdf(title, a4Points());
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) pdf.newPage(a4Points());
    QImage image = doc::renderToImage(*pages[i], kPageElementWidth, kPageElementRatio, doc::Tone::color);
    if (!image.isNull()) pdf.painter().drawImage(QRectF(QPointF(0, 0), a4Points()), plain(std::move(image)));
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

platform::Printing& printingOf(ProviderContainer& container) {
  platform::PlatformServices* services = container.read(platformServicesProvider);
  platform::Printing* printing = services ? services->get<platform::Printing>() : nullptr;
  if (!printing) throw std::runtime_error("no printing service");
  return *printing;
}

}  // namespace

QCoro::Task<PrintOutcome> printRendered(ProviderContainer& container, doc::ElementPtr element, QString jobName,
                                        int paper) {
  const PrintSettings settings = container.read(printSettingsProvider);
  platform::Printing& service = printingOf(container);
  const PaperLayout sheet = paperLayout(paper);
  QByteArray pdf;
  if (sheet.roll) {
    const QImage image = doc::renderToImage(*element, sheet.captureWidth, sheet.pixelRatio);
    pdf = receiptPdf(image, paper);
  } else {
    pdf = a4ReceiptPdf(*element);
  }
  co_return co_await sendPdf(service, settings, std::move(pdf), jobName, false, false);
}

QCoro::Task<PrintOutcome> printPages(ProviderContainer& container, std::vector<doc::ElementPtr> pages, QString jobName,
                                     bool dialog) {
  const PrintSettings settings = container.read(printSettingsProvider);
  platform::Printing& service = printingOf(container);
  QByteArray pdf = pagesPdf(pages, jobName);
  co_return co_await sendPdf(service, settings, std::move(pdf), jobName, dialog, true);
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
