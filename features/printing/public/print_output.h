#pragma once
// The road of every printed page: a document element rendered off-screen, put on the pages of a
// PDF, and handed to the system's printing, through its dialog or straight to this computer's
// printer.
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/platform/printing.h"
#include "core/state/provider_container.h"
#include "features/printing/public/document/element.h"
#include "features/printing/public/document/render.h"
#include "features/printing/public/print_settings.h"

namespace ivrelt {

inline constexpr qreal kPointsPerMm = 72.0 / 25.4;

// How one paper is rendered and laid on PDF pages: 58 and 80 are rolls, anything else is A4.
struct PaperLayout {
  bool roll = false;
  qreal captureWidth = 718;  // logical px
  qreal pixelRatio = 3;
  qreal paperMm = 210;  // page width
  qreal imageMm = 190;  // the image's width on the page
};
PaperLayout paperLayout(int paper);

// A roll page in points: the paper's width, and the image's height at the image width plus 8 mm.
QSizeF rollPageSize(int paper, qreal pixelWidth, qreal pixelHeight);
// How many A4 pages (a 190 × 277 mm content box each) an image of these pixels fills; at least 1.
int a4PageCount(qreal pixelWidth, qreal pixelHeight);

// A rendered receipt as a PDF titled "Receipt": one roll page, or A4 pages that each carry their
// own slice of the image.
QByteArray receiptPdf(const QImage& image, int paper);
// A receipt straight from its element, the way printing makes it: measured once at the paper's
// capture width and painted band by band into one roll page or into A4 pages, so neither a
// 20000 px cut nor a bitmap of the whole receipt applies. Its pixels are 1-bit when the element
// is black and white, else gray, unless `tone` says which.
QByteArray receiptPdf(doc::Element& element, int paper, std::optional<doc::Tone> tone = std::nullopt);
// One A4 page (no margins) per element, each rendered at 794 px and 2.5 and stretched over it.
QByteArray pagesPdf(const std::vector<doc::ElementPtr>& pages, const QString& title);

struct PrintOutcome {
  bool printed = false;
  // The printer of a direct print (also of a refused one); none after the system dialog.
  std::optional<QString> printer = std::nullopt;

  friend bool operator==(const PrintOutcome&, const PrintOutcome&) = default;
};

// Sends finished PDF bytes as the settings say: through the system dialog when asked to or when
// no printer is chosen, else `copies` jobs one after the other to the chosen printer, stopping at
// the first one refused.
QCoro::Task<PrintOutcome> sendPdf(platform::Printing& service, PrintSettings settings, QByteArray pdf, QString jobName,
                                  bool dialog, bool ownSettingsWhenDirect);

// Renders one element on this computer's paper (58, 80, else A4) and prints it. The print
// settings are read once, here.
QCoro::Task<PrintOutcome> printRendered(ProviderContainer& container, doc::ElementPtr element, QString jobName,
                                        int paper);
// Prints A4 page elements as one document; `dialog` opens the system dialog even when a printer
// is chosen.
QCoro::Task<PrintOutcome> printPages(ProviderContainer& container, std::vector<doc::ElementPtr> pages, QString jobName,
                                     bool dialog = false);

// The installed printers; an empty list when they cannot be listed. Dropped when nobody watches.
extern const FutureProvider<std::vector<platform::PrinterEntry>> printersProvider;

}  // namespace ivrelt
