/*
 * Prints barcode labels: it fetches the label data in chunks, checks that each code can be drawn
 * as Code 128, builds a PDF on a worker thread and hands it to the print dialog. printLabels
 * drives these steps in that order. Inside the PDF step, expandLabels repeats each label per copy,
 * labelLayout gives a page and a box to each index, and paintLabel draws one box. The expanded
 * labels and the places share their indexes, so both must keep the same order. Lengths are given
 * in millimetres and turned into points before drawing.
 */
#include "features/inventory/model/label_sheet.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QFuture>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/money/money.h"
#include "core/platform/printing.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/printing/public/document/codes.h"

namespace ivrelt::inventory {

namespace {

constexpr qreal kA4WidthMm = 210;
constexpr qreal kA4HeightMm = 297;
constexpr qreal kSheetTopMm = 10;
constexpr qreal kSheetSideMm = 5;
// The inner margins keep text and bars away from the label's edge; a 38 mm label leaves 35 mm for
// its bars.
constexpr qreal kInnerSideMm = 1.5;
constexpr qreal kInnerTopMm = 1;
constexpr qreal kNamePt = 6.5;
constexpr qreal kPricePt = 8;
constexpr qreal kCodeTextPt = 6;
constexpr qreal kBarsGapPt = 1;

// Made once per document and shared by all its labels.
struct LabelFonts {
  QFont name;
  QFont price;
  QFont code;
};

// Geist's Medium file stands as the regular face and its Bold as the bold one; letters Geist
// lacks (Bengali) come from the bundled Bengali face.
QFont labelFont(qreal points, QFont::Weight weight) {
  QFont font;
  font.setFamilies({QString::fromLatin1(kGeistFamily), QString::fromLatin1(kBengaliFamily)});
  font.setPointSizeF(points);
  font.setWeight(weight);
  // Hinting would bend glyphs to a pixel grid, which at 72 dpi is as coarse as one point.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// ExactMatch keeps Qt from swapping in a standard size that is merely close.
QPageSize pointsPage(const QSizeF& points) {
  return QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

// The name and the price are stacked from the top and the code text is fixed to the bottom; the
// bars take whatever height is left between them. Without a price the bars grow upwards.
void paintLabel(QPainter& painter, const QRectF& box, const api::LabelDto& label, bool showPrice,
                const LabelFonts& fonts) {
  const QRectF inner =
      box.adjusted(kInnerSideMm * kPtPerMm, kInnerTopMm * kPtPerMm, -kInnerSideMm * kPtPerMm, -kInnerTopMm * kPtPerMm);
  qreal y = inner.top();
  painter.save();
  // The clip is the whole label, not the inner box, so a long name may run to the edge but not
  // onto the neighbouring label. The restore at the end lifts the clip again.
  painter.setClipRect(box);
  painter.setPen(Qt::black);

  const QString name = labelNameLine(label);
  painter.setFont(fonts.name);
  // Measured for the painter's own device, so that text widths and boxes are in the same unit.
  const QFontMetricsF nameMetrics(fonts.name, painter.device());
  // One line: a name wider than the label starts at its left edge and is cut at the right.
  const bool fits = nameMetrics.horizontalAdvance(name) <= inner.width();
  painter.drawText(QRectF(inner.left(), y, inner.width(), nameMetrics.height()),
                   (fits ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine, name);
  y += nameMetrics.height();

  if (showPrice) {
    painter.setFont(fonts.price);
    const QFontMetricsF priceMetrics(fonts.price, painter.device());
    painter.drawText(QRectF(inner.left(), y, inner.width(), priceMetrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, money(label.price, label.currency));
    y += priceMetrics.height();
  }
  y += kBarsGapPt;

  const QString code = labelCode(label);
  const QFontMetricsF codeMetrics(fonts.code, painter.device());
  const qreal textTop = inner.bottom() - codeMetrics.height();
  const doc::Code128 symbol(code, 1, 1);
  // Zero modules means the code cannot be encoded, which also guards the division below; the
  // second test avoids bars of no or negative height. The code text is drawn either way.
  if (symbol.modules() > 0 && textTop > y) {
    // The symbol is stretched to the full inner width: 100 modules across 35 mm make each 0.35 mm
    // wide, so longer codes get thinner bars.
    const qreal module = inner.width() / symbol.modules();
    // Each pair counts in modules from the symbol's start: first 3 with width 2 fills modules 3
    // and 4.
    for (const auto& [first, width] : symbol.bars()) {
      painter.fillRect(QRectF(inner.left() + first * module, y, width * module, textTop - y), Qt::black);
    }
  }
  painter.setFont(fonts.code);
  painter.drawText(QRectF(inner.left(), textTop, inner.width(), codeMetrics.height()),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, code);
  painter.restore();
}

// The writer keeps page sizes in whole points; a label roll's page must be the label's size to
// the hundredth of a point, so each page's box is written again at its exact size. The numbers
// take no more room than the ones they replace, so every offset of the file stays true.
QByteArray withExactPages(QByteArray pdf, const std::vector<QSizeF>& pages) {
  // This has to match the bytes the writer puts out. If it is not found, the loop stops and the
  // remaining boxes keep their whole-point sizes.
  static const QByteArray kBox("/MediaBox [0 0 ");
  qsizetype at = 0;
  for (const QSizeF& page : pages) {
    at = pdf.indexOf(kBox, at);
    if (at < 0) break;
    const qsizetype start = at + kBox.size();
    const qsizetype end = pdf.indexOf(']', start);
    if (end < 0) break;
    // A page of 107.7165 by 70.8661 points takes 16 characters; spaces fill the rest of the old
    // room. If the text is longer than that room, the box is left as it was.
    QByteArray exact = QByteArray::number(page.width(), 'f', 4) + ' ' + QByteArray::number(page.height(), 'f', 4);
    if (exact.size() <= end - start) {
      exact.append(QByteArray(end - start - exact.size(), ' '));
      pdf.replace(start, end - start, exact);
    }
    // The replacement has the old length, so end is still valid. Searching on from it pairs the
    // next box with the next page.
    at = end;
  }
  return pdf;
}

}  // namespace

const std::array<LabelSizeSpec, 3>& labelSizes() {
  // Sizes are in millimetres and describe one label; the A4 entry is a label on the sheet, not the
  // sheet itself.
  static const std::array<LabelSizeSpec, 3> kSizes{{
      {LabelSize::roll38x25, "sf.bar.size.roll38x25", 38, 25, true},
      {LabelSize::roll50x25, "sf.bar.size.roll50x25", 50, 25, true},
      {LabelSize::a4, "sf.bar.size.a4", 38.1, 21.2, false},
  }};
  return kSizes;
}

const LabelSizeSpec& labelSizeSpec(LabelSize size) {
  for (const LabelSizeSpec& sizeInfo : labelSizes()) {
    if (sizeInfo.size == size) return sizeInfo;
  }
  // A value not in the table falls back to the first roll size.
  return labelSizes().front();
}

std::vector<api::LabelDto> expandLabels(const std::vector<api::LabelDto>& labels, int copies) {
  std::vector<api::LabelDto> out;
  // Zero or negative copies still give one of each. Copies stay together: A and B with two copies
  // become A, A, B, B.
  const int each = std::clamp(copies, 1, kLabelCopiesMost);
  out.reserve(labels.size() * std::size_t(each));
  for (const api::LabelDto& label : labels) {
    for (int i = 0; i < each; ++i) out.push_back(label);
  }
  return out;
}

// Place i belongs to label i, and places come in page order; buildLabelPdf relies on both. A count
// of 0 gives no pages.
LabelLayout labelLayout(LabelSize size, int count) {
  LabelLayout layout;
  const LabelSizeSpec& sizeInfo = labelSizeSpec(size);
  const QSizeF label(sizeInfo.widthMm * kPtPerMm, sizeInfo.heightMm * kPtPerMm);
  if (sizeInfo.roll) {
    for (int i = 0; i < count; ++i) {
      layout.pages.push_back(label);
      layout.places.push_back({i, QRectF(QPointF(0, 0), label)});
    }
    return layout;
  }
  const QSizeF a4(kA4WidthMm * kPtPerMm, kA4HeightMm * kPtPerMm);
  // The row's spare width goes between the five labels; the rows touch.
  const qreal gap = ((kA4WidthMm - 2 * kSheetSideMm) - kSheetColumns * sizeInfo.widthMm) / (kSheetColumns - 1) * kPtPerMm;
  for (int i = 0; i < count; ++i) {
    const int page = i / kSheetLabels;
    const int cell = i % kSheetLabels;
    // A sheet is added only when its first label arrives, so a count that exactly fills a sheet
    // leaves no blank one behind.
    if (cell == 0) layout.pages.push_back(a4);
    // In millimetres the gap is (200 - 5 × 38.1) / 4 = 2.375, so the second column starts at 5 +
    // 38.1 + 2.375 = 45.475 and the fifth ends at 205, leaving the same 5 at the right.
    const qreal x = kSheetSideMm * kPtPerMm + (cell % kSheetColumns) * (label.width() + gap);
    const qreal y = kSheetTopMm * kPtPerMm + (cell / kSheetColumns) * label.height();
    layout.places.push_back({page, QRectF(QPointF(x, y), label)});
  }
  return layout;
}

QString labelCode(const api::LabelDto& label) {
  // Trimming serves only the blank test; a barcode with text is returned as stored. The check, the
  // bars and the printed text all take their code from here, so they agree.
  if (label.barcode && !label.barcode->trimmed().isEmpty()) return *label.barcode;
  return label.sku;
}

QString labelNameLine(const api::LabelDto& label) {
  if (!label.label || label.label->isEmpty()) return label.productName;
  return label.productName + QStringLiteral(" · ") + *label.label;
}

// Returns the first label that would print without bars; none means that every label can be
// encoded, or that there are no labels.
std::optional<api::LabelDto> firstUnencodable(const std::vector<api::LabelDto>& labels) {
  for (const api::LabelDto& label : labels) {
    if (doc::Code128(labelCode(label), 1, 1).modules() == 0) return label;
  }
  return std::nullopt;
}

QByteArray buildLabelPdf(const std::vector<api::LabelDto>& labels, int copies, LabelSize size, bool showPrice) {
  registerFonts();
  const std::vector<api::LabelDto> expanded = expandLabels(labels, copies);
  const LabelLayout layout = labelLayout(size, int(expanded.size()));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner block ends the writer before the buffer is read below, so the bytes are a finished
    // file.
    QPdfWriter writer(&buffer);
    writer.setTitle(QString::fromLatin1(kLabelsJob));
    writer.setCreator(QStringLiteral("Labels"));
    // At 72 dpi one device unit is one point, so the boxes of labelLayout can be painted unscaled.
    writer.setResolution(72);
    const QSizeF first = layout.pages.empty() ? QSizeF(kA4WidthMm * kPtPerMm, kA4HeightMm * kPtPerMm) : layout.pages[0];
    // Must come before the painter starts, because that opens the first page. Without labels the
    // page is a blank A4.
    writer.setPageLayout(QPageLayout(pointsPage(first), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    QPainter painter(&writer);
    const LabelFonts fonts{labelFont(kNamePt, QFont::Bold), labelFont(kPricePt, QFont::Bold),
                           labelFont(kCodeTextPt, QFont::Medium)};
    // Runs on across pages: each page takes up the places where the one before stopped.
    std::size_t next = 0;
    for (std::size_t page = 0; page < layout.pages.size(); ++page) {
      if (page > 0) {
        // A new size takes effect on the page that follows, so it is set before newPage.
        writer.setPageSize(pointsPage(layout.pages[page]));
        writer.newPage();
      }
      // The page is drawn from the top of its exact box, below the whole-point one.
      painter.save();
      const QSizeF whole = pointsPage(layout.pages[page]).sizePoints();
      // PDF boxes are measured from the bottom left, so a smaller height cuts off the top. A
      // height of 70.8661 is written as 71, and the drawing moves down by 0.1339 to make up for
      // it.
      painter.translate(0, whole.height() - layout.pages[page].height());
      for (; next < layout.places.size() && layout.places[next].page == int(page); ++next) {
        paintLabel(painter, layout.places[next].box, expanded[next], showPrice, fonts);
      }
      painter.restore();
    }
    painter.end();
  }
  return withExactPages(buffer.data(), layout.pages);
}

QCoro::Task<QByteArray> buildLabelPdfOnWorker(std::vector<api::LabelDto> labels, int copies, LabelSize size,
                                              bool showPrice) {
  // The fonts are registered here, on the caller's thread, before the worker draws with them.
  registerFonts();
  QFuture<std::optional<QByteArray>> making =
      QtConcurrent::run([labels = std::move(labels), copies, size, showPrice]() -> std::optional<QByteArray> {
        // Any exception on the worker becomes an empty result, which the waiting side below turns
        // into a single ApiProblem.
        try {
          return buildLabelPdf(labels, copies, size, showPrice);
        } catch (...) {
          return std::nullopt;
        }
      });
  const std::optional<QByteArray> bytes = co_await making;
  if (!bytes || bytes->isEmpty()) throw ApiProblem::unknownProblem();
  co_return *bytes;
}

std::vector<QStringList> labelIdChunks(const QStringList& ids) {
  std::vector<QStringList> chunks;
  // mid stops at the end of the list, so the last chunk may be shorter; no ids make no chunks, and
  // thus no request.
  for (qsizetype at = 0; at < ids.size(); at += kLabelIdsPerRequest) chunks.push_back(ids.mid(at, kLabelIdsPerRequest));
  return chunks;
}

// The chunks are requested one after another, which keeps the labels in chunk order. One failure
// throws and drops the labels already fetched.
QCoro::Task<std::vector<api::LabelDto>> fetchLabels(std::shared_ptr<api::AppPosClient> client, QStringList ids) {
  std::vector<api::LabelDto> labels;
  for (const QStringList& chunk : labelIdChunks(ids)) {
    // The ids travel as one comma-joined value, not as one value per id.
    const std::vector<QString> joined{chunk.join(u',')};
    std::vector<api::LabelDto> part = co_await apiCall(client->appShopLabels(joined));
    labels.insert(labels.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  }
  co_return labels;
}

void LabelChoice::step(int delta) { copies = std::clamp(copies + delta, 1, kLabelCopiesMost); }

QString unencodableText(const PosStrings& strings, const api::LabelDto& label) {
  return strings("sf.bar.unencodable",
                 {{QStringLiteral("name"), labelNameLine(label)}, {QStringLiteral("code"), labelCode(label)}});
}

QCoro::Task<> printLabels(std::shared_ptr<api::AppPosClient> client, platform::Printing* printing, PosStrings strings,
                          QStringList ids, LabelChoice choice, std::function<bool()> wanted) {
  // An empty function counts as still wanted. The captured reference points to the coroutine's own
  // parameter, so it stays valid across the waits.
  const auto stillWanted = [&wanted] { return !wanted || wanted(); };
  try {
    const std::vector<api::LabelDto> labels = co_await fetchLabels(client, ids);
    if (!stillWanted()) co_return;
    // The whole set is checked before anything is built, so one bad code stops the job with its
    // name and code instead of printing a label without bars.
    if (const std::optional<api::LabelDto> bad = firstUnencodable(labels)) {
      throw ApiProblem(ApiProblemKind::unknown, {.messages = {unencodableText(strings, *bad)}});
    }
    const QByteArray bytes = co_await buildLabelPdfOnWorker(labels, choice.copies, choice.size, choice.showPrice);
    if (!stillWanted()) co_return;
    if (printing == nullptr) throw ApiProblem::unknownProblem();
    const platform::PrintRequest request{.jobName = QString::fromLatin1(kLabelsJob), .useOwnSettings = true};
    // Whether the person printed or cancelled there is theirs to know; the sheet is done either way.
    co_await printing->printWithDialog(request, [bytes] { return bytes; });
  } catch (const ApiProblem&) {
    // Problems already in this form pass unchanged, so the text about the unencodable label
    // reaches the caller.
    throw;
  } catch (...) {
    throw ApiProblem::unknownProblem();
  }
}

}  // namespace ivrelt::inventory
