#pragma once
// A small layout kit for printed documents: elements are laid out at a width and painted
// off-screen (never shown), so a receipt or a page is plain data plus these building blocks.
//
//   auto doc = column({text({{"Shop", 14, true}}, {.align = Qt::AlignHCenter}), rule(), ...});
//   doc->measure(272);
//   doc->paint(painter);            // or paintArea(painter, band) for one vertical band
//
// All lengths are logical pixels. measure() must run before paint(); an element keeps the size of
// its last measure().
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace ivrelt::doc {

// The natural width of an element that wants all the room it is given (a rule, a row with a
// flexible child, a table with a flexible column).
inline constexpr qreal kFill = std::numeric_limits<qreal>::infinity();

class Element {
 public:
  virtual ~Element() = default;
  Element() = default;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  // Lays the element out in at most `width`; returns (and keeps) the size it takes.
  QSizeF measure(qreal width);
  QSizeF size() const { return size_; }
  // The width the element would take given all the room it wants (a row's fixed children and the
  // children of a centred column get it); kFill for one that takes all the room given.
  virtual qreal naturalWidth() const = 0;

  // True when the element draws nothing but black and white (text, rules, codes), so that a
  // 1-bit bitmap of it loses nothing but the edges' anti-aliasing; a picture or a gray says no.
  virtual bool blackAndWhite() const { return true; }

  // The lowest point at or above `y` (in the element's coordinates, after measure()) where the
  // element may be cut across onto another page without cutting a line of text in two; 0 when
  // nothing above `y` is such a point.
  virtual qreal cutAbove(qreal y) const;

  void paint(QPainter& painter) const;
  // Paints only what meets `area` (in the element's coordinates): containers skip the children
  // outside it, so a tall document can be painted band by band without one huge bitmap.
  virtual void paintArea(QPainter& painter, const QRectF& area) const = 0;

 protected:
  virtual QSizeF layout(qreal width) = 0;

 private:
  QSizeF size_;
};

using ElementPtr = std::shared_ptr<Element>;
using Elements = std::vector<ElementPtr>;

// The bundled families a document prints in: the mono face of receipts and reports, the
// proportional face of A4 pages. Bengali falls back to the bundled Bengali face in both.
enum class Face { mono, sans };

// One styled piece of a text; pieces flow on together and wrap as one paragraph. Each piece is
// isolated from the others for the direction of its letters, so that a right-to-left mark in
// one (a product name typed anywhere) never turns the text after it.
struct TextRun {
  QString text;
  qreal size = 12;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int weight = 0;  // a weight of its own (600 for semi-bold); 0: bold or regular
};

struct TextOptions {
  Qt::Alignment align = Qt::AlignLeft;  // AlignLeft, AlignHCenter or AlignRight
  // The height of each line as a multiple of the paragraph's largest run size.
  qreal lineHeight = 1.3;
  bool wrap = true;
  QColor color = Qt::black;
  Face face = Face::mono;
};

// `text` isolated for the direction of its letters, for outside text that is joined with more
// text in one run ("name (variant)"): what follows keeps its own direction.
QString isolated(const QString& text);

// A paragraph shaped through QTextLayout, so Bengali conjuncts join; a newline breaks the line.
class Text final : public Element {
 public:
  Text(std::vector<TextRun> runs, TextOptions options);
  ~Text() override;
  qreal naturalWidth() const override;
  bool blackAndWhite() const override;
  void paintArea(QPainter& painter, const QRectF& area) const override;
  qreal cutAbove(qreal y) const override;
  int lineCount() const;

 protected:
  QSizeF layout(qreal width) override;

 private:
  void buildLayout(QTextLayout& layout) const;

  std::vector<TextRun> runs_;
  TextOptions options_;
  QString joined_;
  qreal lineHeight_ = 0;
  std::unique_ptr<QTextLayout> layout_;
  qreal laidOutWidth_ = -1;
  mutable std::optional<qreal> natural_;
};

// Empty room: `height` in a column, `width` in a row.
class Spacer final : public Element {
 public:
  explicit Spacer(qreal height, qreal width = 0) : height_(height), width_(width) {}
  qreal naturalWidth() const override { return width_; }
  qreal cutAbove(qreal y) const override;
  void paintArea(QPainter&, const QRectF&) const override {}

 protected:
  QSizeF layout(qreal width) override;

 private:
  qreal height_;
  qreal width_;
};

// A horizontal line across the whole width; dashed when dash > 0.
class Rule final : public Element {
 public:
  Rule(qreal thickness, qreal dash, qreal gap, QColor color)
      : thickness_(thickness), dash_(dash), gap_(gap), color_(color) {}
  qreal naturalWidth() const override { return kFill; }
  bool blackAndWhite() const override;
  void paintArea(QPainter& painter, const QRectF& area) const override;

 protected:
  QSizeF layout(qreal width) override;

 private:
  qreal thickness_;
  qreal dash_;
  qreal gap_;
  QColor color_;
};

struct BoxStyle {
  QMarginsF padding;
  qreal border = 0;
  QColor borderColor = Qt::black;
  std::optional<QColor> background = std::nullopt;
  qreal radius = 0;
};

// A child inside padding, a border and a background; it takes the whole width given.
class Box final : public Element {
 public:
  Box(ElementPtr child, BoxStyle style) : child_(std::move(child)), style_(style) {}
  qreal naturalWidth() const override;
  bool blackAndWhite() const override;
  void paintArea(QPainter& painter, const QRectF& area) const override;
  qreal cutAbove(qreal y) const override;

 protected:
  QSizeF layout(qreal width) override;

 private:
  ElementPtr child_;
  BoxStyle style_;
};

// A decoded image drawn at `width` (the room given when 0, never more) and `height` (in
// proportion when 0); given both, a box wider than the room is scaled down whole.
class Image final : public Element {
 public:
  Image(QImage image, qreal width, qreal height) : image_(std::move(image)), width_(width), height_(height) {}
  qreal naturalWidth() const override;
  bool blackAndWhite() const override;
  void paintArea(QPainter& painter, const QRectF& area) const override;

 protected:
  QSizeF layout(qreal width) override;

 private:
  QImage image_;
  qreal width_;
  qreal height_;
};

// Children one under the other at the column's width, aligned when narrower.
class Column final : public Element {
 public:
  Column(Elements children, qreal spacing, Qt::Alignment align)
      : children_(std::move(children)), spacing_(spacing), align_(align) {}
  qreal naturalWidth() const override;
  bool blackAndWhite() const override;
  void paintArea(QPainter& painter, const QRectF& area) const override;
  qreal cutAbove(qreal y) const override;

 protected:
  QSizeF layout(qreal width) override;

 private:
  Elements children_;
  qreal spacing_;
  Qt::Alignment align_;
  std::vector<QPointF> offsets_;
};

// In a row: shares the room left by the fixed children in proportion to `flex`.
class Flexible final : public Element {
 public:
  Flexible(ElementPtr child, qreal flex) : child_(std::move(child)), flex_(flex) {}
  qreal flex() const { return flex_; }
  qreal naturalWidth() const override { return child_->naturalWidth(); }
  bool blackAndWhite() const override;
  void paintArea(QPainter& painter, const QRectF& area) const override;
  qreal cutAbove(qreal y) const override;

 protected:
  QSizeF layout(qreal width) override;

 private:
  ElementPtr child_;
  qreal flex_;
};

// Children side by side: fixed ones at their natural width, flexible ones sharing the rest.
class Row final : public Element {
 public:
  Row(Elements children, qreal spacing, Qt::Alignment align)
      : children_(std::move(children)), spacing_(spacing), align_(align) {}
  qreal naturalWidth() const override;
  bool blackAndWhite() const override;
  void paintArea(QPainter& painter, const QRectF& area) const override;
  qreal cutAbove(qreal y) const override;

 protected:
  QSizeF layout(qreal width) override;

 private:
  Elements children_;
  qreal spacing_;
  Qt::Alignment align_;  // vertical: AlignTop, AlignVCenter or AlignBottom
  std::vector<QPointF> offsets_;
};

struct TableColumn {
  qreal flex = 1;   // share of the room left by the fixed columns; ignored when fixed
  qreal width = 0;  // fixed width; < 0 = the widest natural width of its cells
  Qt::Alignment align = Qt::AlignLeft;
};

// Rows of cells in shared column widths; a row is as tall as its tallest cell. A missing cell
// (null or a short row) is empty.
class Table final : public Element {
 public:
  Table(std::vector<TableColumn> columns, std::vector<Elements> rows, qreal columnGap, qreal rowGap)
      : columns_(std::move(columns)), rows_(std::move(rows)), columnGap_(columnGap), rowGap_(rowGap) {}
  qreal naturalWidth() const override;
  bool blackAndWhite() const override;
  void paintArea(QPainter& painter, const QRectF& area) const override;
  qreal cutAbove(qreal y) const override;

 protected:
  QSizeF layout(qreal width) override;

 private:
  std::vector<qreal> columnWidths(qreal width) const;

  std::vector<TableColumn> columns_;
  std::vector<Elements> rows_;
  qreal columnGap_;
  qreal rowGap_;
  std::vector<qreal> rowTops_;
  std::vector<qreal> rowHeights_;
  std::vector<std::vector<QPointF>> cellOffsets_;
};

// Where a child of a stack sits; an unset side leaves it free.
struct Position {
  std::optional<qreal> left = std::nullopt;
  std::optional<qreal> top = std::nullopt;
  std::optional<qreal> right = std::nullopt;
  std::optional<qreal> bottom = std::nullopt;
};

struct StackChild {
  ElementPtr element;
  std::optional<Position> position = std::nullopt;  // none: at the top left, and it counts for the height
};

// Children painted over each other in order; the unpositioned ones give the stack its height.
class Stack final : public Element {
 public:
  explicit Stack(std::vector<StackChild> children) : children_(std::move(children)) {}
  qreal naturalWidth() const override;
  bool blackAndWhite() const override;
  void paintArea(QPainter& painter, const QRectF& area) const override;

 protected:
  QSizeF layout(qreal width) override;

 private:
  std::vector<StackChild> children_;
  std::vector<QPointF> offsets_;
};

// Rows [from, to) of an element, for one page of an element that flows over several.
class Band final : public Element {
 public:
  Band(ElementPtr child, qreal from, qreal to) : child_(std::move(child)), from_(from), to_(to) {}
  qreal naturalWidth() const override { return child_->naturalWidth(); }
  bool blackAndWhite() const override { return child_->blackAndWhite(); }
  void paintArea(QPainter& painter, const QRectF& area) const override;

 protected:
  QSizeF layout(qreal width) override;

 private:
  ElementPtr child_;
  qreal from_;
  qreal to_;
};

// Where an element measured at its width is cut into pages: `first` high on the first page,
// `rest` on every later one, each cut at the lowest clean point (cutAbove) that fits, or where
// the page ends when no clean point does. Always at least one band.
std::vector<std::pair<qreal, qreal>> flowBands(const Element& measured, qreal first, qreal rest);

// Shorthands that read like the tree they build.
ElementPtr text(std::vector<TextRun> runs, TextOptions options = {});
ElementPtr text(const QString& plain, qreal size = 12, bool bold = false, Qt::Alignment align = Qt::AlignLeft);
ElementPtr spacer(qreal height, qreal width = 0);
ElementPtr rule(qreal thickness = 1, QColor color = Qt::black);
ElementPtr dashedRule(qreal thickness = 1, qreal dash = 4, qreal gap = 3, QColor color = Qt::black);
ElementPtr box(ElementPtr child, BoxStyle style);
ElementPtr image(QImage image, qreal width = 0, qreal height = 0);
ElementPtr column(Elements children, qreal spacing = 0, Qt::Alignment align = Qt::AlignLeft);
ElementPtr row(Elements children, qreal spacing = 0, Qt::Alignment align = Qt::AlignTop);
ElementPtr flexible(ElementPtr child, qreal flex = 1);
ElementPtr table(std::vector<TableColumn> columns, std::vector<Elements> rows, qreal columnGap = 0, qreal rowGap = 0);
ElementPtr stack(std::vector<StackChild> children);
ElementPtr band(ElementPtr child, qreal from, qreal to);

}  // namespace ivrelt::doc
