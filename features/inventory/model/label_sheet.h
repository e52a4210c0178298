#pragma once
// Shelf labels: the label stocks, the labels repeated for their copies and placed on pages, the
// PDF document of them, the label data fetched in the service's chunks, and the whole print
// (fetch, check every code, build the bytes on a worker, the system print dialog).
#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/barcodes.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace api {
class AppPosClient;
}
namespace platform {
class Printing;
}
}  // namespace ivrelt

namespace ivrelt::inventory {

enum class LabelSize { roll38x25, roll50x25, a4 };

struct LabelSizeSpec {
  LabelSize size;
  const char* textKey;
  qreal widthMm;
  qreal heightMm;
  bool roll;
};
// In the order the dialog offers them.
const std::array<LabelSizeSpec, 3>& labelSizes();
const LabelSizeSpec& labelSizeSpec(LabelSize size);

inline constexpr qreal kPtPerMm = 72.0 / 25.4;
inline constexpr int kLabelIdsPerRequest = 500;
inline constexpr int kLabelCopiesMost = 50;
inline constexpr int kSheetColumns = 5;
inline constexpr int kSheetRows = 13;
inline constexpr int kSheetLabels = kSheetColumns * kSheetRows;
inline constexpr char kLabelsJob[] = "Labels";

// Each label `copies` times in a row (A A B B), in the service's order.
std::vector<api::LabelDto> expandLabels(const std::vector<api::LabelDto>& labels, int copies);

// The pages of `count` expanded labels (points) and each label's page and box on it, in order.
struct LabelPlace {
  int page = 0;
  QRectF box;
};
struct LabelLayout {
  std::vector<QSizeF> pages;
  std::vector<LabelPlace> places;
};
LabelLayout labelLayout(LabelSize size, int count);

// What the symbol encodes: the barcode, else the SKU.
QString labelCode(const api::LabelDto& label);
// The product name and the variant label joined by " · ".
QString labelNameLine(const api::LabelDto& label);
// The first label whose code Code 128 cannot encode (it would print without bars).
std::optional<api::LabelDto> firstUnencodable(const std::vector<api::LabelDto>& labels);

// The document titled "Labels" of the labels, each `copies` times, on pages of `size`. Runs on
// any thread.
QByteArray buildLabelPdf(const std::vector<api::LabelDto>& labels, int copies, LabelSize size, bool showPrice);
// The same, made on a worker thread; a failure there reaches the caller as a problem of kind
// unknown.
QCoro::Task<QByteArray> buildLabelPdfOnWorker(std::vector<api::LabelDto> labels, int copies, LabelSize size,
                                              bool showPrice);

// The ids in requests of at most 500 (the most the service takes in one).
std::vector<QStringList> labelIdChunks(const QStringList& ids);
// Every id's label, chunk after chunk, in one list in the service's order.
QCoro::Task<std::vector<api::LabelDto>> fetchLabels(std::shared_ptr<api::AppPosClient> client, QStringList ids);

struct LabelChoice {
  LabelSize size = LabelSize::roll38x25;
  int copies = 1;
  bool showPrice = true;

  // Held between 1 and 50.
  void step(int delta);
  friend bool operator==(const LabelChoice&, const LabelChoice&) = default;
};

// The problem that refuses a print whose label would carry no bars, naming the item.
QString unencodableText(const PosStrings& strings, const api::LabelDto& label);

// Fetches, checks, builds and hands the bytes to the system print dialog as the job "Labels"
// with the printer's own settings; ends once that dialog has closed. Before each step it asks
// `wanted`: a sheet cancelled meanwhile opens no print dialog. Failures are thrown as ApiProblems
// (a refused code as one of kind unknown carrying its text).
QCoro::Task<> printLabels(std::shared_ptr<api::AppPosClient> client, platform::Printing* printing, PosStrings strings,
                          QStringList ids, LabelChoice choice, std::function<bool()> wanted = {});

}  // namespace ivrelt::inventory
