/*
 * Builds a payment voucher as a list of A4 page elements. Small helpers make the styled texts, and
 * larger ones assemble the header, parties, table rows, closing and signatures from them.
 * voucherPages measures those sections at the content width, lists them as pieces with heights,
 * divides the pieces into page ranges and wraps each range in a white sheet. The measuring has to
 * come first, since the page breaks rest on the heights. The signatures are pinned to the foot of
 * the last page instead of flowing with the rest.
 */
#include "features/printing/public/voucher/voucher_sheet.h"

#include <QColor>

#include <utility>

namespace ivrelt::voucher {

namespace {

constexpr qreal kMarginSide = 56;
constexpr qreal kMarginTop = 56;
constexpr qreal kMarginBottom = 48;
// The width voucherPages measures at. sheetPage insets the content by the same kMarginSide on both
// sides, and the measured heights hold only while the two agree.
constexpr qreal kContentWidth = kSheetWidth - 2 * kMarginSide;
constexpr qreal kContentHeight = kSheetHeight - kMarginTop - kMarginBottom;
constexpr qreal kBaseSize = 11;
constexpr qreal kBaseLineHeight = 1.4;
constexpr qreal kLabelSize = 9;
constexpr qreal kTitleSize = 16;
const QColor kInk(0x1A, 0x1A, 0x1A);
const QColor kMuted(0x6B, 0x6B, 0x6B);
const QColor kFaintRule(0xDD, 0xDD, 0xDD);

doc::ElementPtr sheetText(const QString& text, qreal size = kBaseSize, int weight = 0, QColor color = kInk,
                          Qt::Alignment align = Qt::AlignLeft, doc::Face face = doc::Face::sans) {
  // A line is kBaseLineHeight times its text size, so the base size 11 gives 15.4 and a title's 16
  // gives 22.4.
  return doc::text({{.text = text, .size = size, .weight = weight}},
                   {.align = align, .lineHeight = kBaseLineHeight, .color = color, .face = face});
}

doc::ElementPtr muted(const QString& text, Qt::Alignment align = Qt::AlignLeft) {
  return sheetText(text, kBaseSize, 0, kMuted, align);
}

doc::ElementPtr labelText(const QString& text, Qt::Alignment align = Qt::AlignLeft) {
  return sheetText(text, kLabelSize, 0, kMuted, align);
}

doc::ElementPtr upperLabel(const QString& text, Qt::Alignment align = Qt::AlignLeft) {
  return labelText(text.toUpper(), align);
}

// Text of nothing but spaces counts as absent, so it leaves no blank line. Callers dereference the
// optional only after this returns true.
bool present(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

doc::ElementPtr headerLine(const VoucherSheet& sheet, const PosStrings& s) {
  doc::Elements left{sheetText(sheet.shopName, kTitleSize, 600)};
  if (present(sheet.shopPhone)) left.push_back(muted(*sheet.shopPhone));
  doc::Elements right{sheetText(s("sf.voucher.title"), kTitleSize, 600, kInk, Qt::AlignRight),
                      sheetText(sheet.number, kBaseSize, 0, kInk, Qt::AlignRight, doc::Face::mono),
                      muted(sheet.dateTime, Qt::AlignRight)};
  // The left column is flexible and gets what the right one and the gap of 24 leave, so a long
  // shop name wraps instead of pushing the number aside.
  return doc::row({doc::flexible(doc::column(std::move(left))), doc::spacer(0, 24),
                   doc::column(std::move(right), 0, Qt::AlignRight)},
                  0, Qt::AlignTop);
}

doc::ElementPtr partiesLine(const VoucherSheet& sheet, const PosStrings& s) {
  doc::Elements to{upperLabel(s("sf.voucher.paidTo")), sheetText(sheet.supplierName, kBaseSize, 600)};
  if (present(sheet.supplierPhone)) to.push_back(muted(*sheet.supplierPhone));
  if (present(sheet.supplierAddress)) to.push_back(muted(*sheet.supplierAddress));
  doc::Elements by{upperLabel(s("sf.voucher.paidBy")), sheetText(sheet.method, kBaseSize, 600),
                   muted(s("sf.voucher.recordedBy", {{QStringLiteral("name"), sheet.recorder}}))};
  return doc::row(
      {doc::flexible(doc::column(std::move(to))), doc::spacer(0, 24), doc::flexible(doc::column(std::move(by)))}, 0,
      Qt::AlignTop);
}

doc::ElementPtr tableHead(const PosStrings& s) {
  return doc::column({doc::row({doc::flexible(upperLabel(s("sf.voucher.for"))), doc::spacer(0, 16),
                                upperLabel(s("sf.sup.amount"), Qt::AlignRight)},
                               0, Qt::AlignBottom),
                      doc::spacer(4), doc::rule(1, kInk)});
}

doc::ElementPtr lineRow(const VoucherLine& line) {
  return doc::column({doc::spacer(7),
                      doc::row({doc::flexible(sheetText(line.label)), doc::spacer(0, 16),
                                sheetText(line.amount, kBaseSize, 0, kInk, Qt::AlignRight)},
                               0, Qt::AlignTop),
                      doc::spacer(7), doc::rule(0.5, kFaintRule)});
}

// The total, the words and the notes: what must follow the last line.
doc::ElementPtr closing(const VoucherSheet& sheet, const PosStrings& s) {
  doc::Elements parts{doc::spacer(8),
                      doc::row({doc::flexible(sheetText(s("sf.voucher.total"), kBaseSize, 600)), doc::spacer(0, 16),
                                sheetText(sheet.total, kBaseSize, 600, kInk, Qt::AlignRight)},
                               0, Qt::AlignTop),
                      doc::spacer(8), doc::spacer(10),
                      muted(s("sf.voucher.inWords", {{QStringLiteral("words"), sheet.words}}))};
  if (!sheet.notes.empty()) {
    // The notes become one paragraph that wraps as a whole, which is why the closing can outgrow a
    // page.
    QStringList notes;
    for (const QString& n : sheet.notes) notes << n;
    parts.push_back(doc::spacer(8));
    parts.push_back(muted(s("sf.voucher.note", {{QStringLiteral("note"), notes.join(QStringLiteral(" \u00b7 "))}})));
  }
  return doc::column(std::move(parts));
}

doc::ElementPtr signature(const QString& label) {
  return doc::column({doc::rule(1, kInk), doc::spacer(4), labelText(label, Qt::AlignHCenter)});
}

doc::ElementPtr signatures(const VoucherSheet& sheet, const PosStrings& s) {
  return doc::row(
      {doc::flexible(signature(s("sf.voucher.signShop", {{QStringLiteral("name"), sheet.shopName}}))),
       doc::spacer(0, 64),
       doc::flexible(signature(s("sf.voucher.signSupplier", {{QStringLiteral("name"), sheet.supplierName}})))},
      0, Qt::AlignTop);
}

// A white A4 sheet: `top` under the top margin, `foot` standing on the bottom margin.
doc::ElementPtr sheetPage(doc::ElementPtr top, doc::ElementPtr foot) {
  // Being unpositioned, the white box alone sets the stack's height, a full sheet. It comes first
  // because children are painted in order and it would cover the others.
  std::vector<doc::StackChild> children{
      {doc::box(doc::spacer(kSheetHeight), {.padding = {}, .background = QColor(Qt::white)})},
      {std::move(top), doc::Position{.left = kMarginSide, .top = kMarginTop, .right = kMarginSide}}};
  if (foot)
    children.push_back(
        {std::move(foot), doc::Position{.left = kMarginSide, .right = kMarginSide, .bottom = kMarginBottom}});
  return doc::stack(std::move(children));
}

// One piece of the flow: a line, a piece of the closing, or the signatures. A piece that must
// stay with the one before it takes that one along to the next page.
struct Piece {
  // Null for the signatures, whose height still counts when pages are filled.
  doc::ElementPtr element;
  qreal height = 0;
  bool withPrevious = false;
};

}  // namespace

doc::Elements voucherPages(const VoucherSheet& sheet, const PosStrings& strings) {
  const doc::ElementPtr firstHead =
      doc::column({headerLine(sheet, strings), doc::spacer(14), doc::rule(1, kInk), doc::spacer(18),
                   partiesLine(sheet, strings), doc::spacer(22), tableHead(strings)});
  // A later page repeats the header and the table's head, so each sheet names its voucher.
  const auto laterHead = [&] {
    return doc::column(
        {headerLine(sheet, strings), doc::spacer(14), doc::rule(1, kInk), doc::spacer(18), tableHead(strings)});
  };
  const qreal firstHeadHeight = firstHead->measure(kContentWidth).height();
  const qreal laterHeadHeight = laterHead()->measure(kContentWidth).height();

  std::vector<Piece> pieces;
  for (const VoucherLine& line : sheet.lines) {
    doc::ElementPtr e = lineRow(line);
    pieces.push_back({e, e->measure(kContentWidth).height(), false});
  }
  const doc::ElementPtr close = closing(sheet, strings);
  const qreal closeHeight = close->measure(kContentWidth).height();
  const qreal laterRoom = kContentHeight - laterHeadHeight;
  // Compared with a later page's room, not with what is left on the first, because a closing that
  // fits there can move over uncut.
  if (closeHeight <= laterRoom) {
    pieces.push_back({close, closeHeight, true});
  } else {
    // Notes longer than a page: the closing is cut between its lines of text, never through one.
    bool first = true;
    for (const auto& [from, to] : doc::flowBands(*close, laterRoom, laterRoom)) {
      doc::ElementPtr part = doc::band(close, from, to);
      pieces.push_back({part, to - from, first});
      first = false;
    }
  }
  const doc::ElementPtr foot = signatures(sheet, strings);
  // The signatures stand at the foot, with room above them.
  const qreal footHeight = foot->measure(kContentWidth).height() + 32;
  pieces.push_back({nullptr, footHeight, true});

  // Which pieces go on which page: [start, end) each.
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t start = 0;
  qreal used = 0;
  qreal room = kContentHeight - firstHeadHeight;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The second test holds just for piece 0, since a break sets start to i or less and i then
    // moves on. It puts that piece down whatever its height; otherwise the first page would break
    // before anything stood on it.
    if (used + pieces[i].height <= room || i == start) {
      used += pieces[i].height;
      continue;
    }
    // Take along what must stay with this piece, as long as something stays on this page.
    std::size_t from = i;
    while (pieces[from].withPrevious && from - 1 > start) --from;
    ranges.emplace_back(start, from);
    start = from;
    room = laterRoom;
    used = 0;
    // The pieces carried over are not visited again, so their heights are added here together with
    // that of piece i.
    for (std::size_t j = from; j <= i; ++j) used += pieces[j].height;
  }
  // The closing and the signatures are in the list even for a voucher without lines, so this last
  // range is never empty and there is at least one page.
  ranges.emplace_back(start, pieces.size());

  doc::Elements pages;
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    doc::Elements flow{p == 0 ? firstHead : laterHead()};
    const bool last = p + 1 == ranges.size();
    for (std::size_t i = ranges[p].first; i < ranges[p].second; ++i)
      if (pieces[i].element) flow.push_back(pieces[i].element);
    pages.push_back(sheetPage(doc::column(std::move(flow)), last ? foot : nullptr));
  }
  return pages;
}

}  // namespace ivrelt::voucher
