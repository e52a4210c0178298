/*
 * Shows grouped products as a grid or a list in one painted view and turns mouse releases on them
 * into taps, star presses and buy-price peeks. Changes to the inputs end in pushState, which works
 * out one ProductTile per group; the model compares these with its own and announces what differs.
 * The delegate paints from the tiles, finds what was hit with the same rectangles and calls back
 * with a row to look up in the model's groups, so tiles and groups must match row for row.
 * Pictures are asked for while painting; an arrival redraws the rows showing it.
 */
#include "features/sell/ui/product_grid.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QStaticText>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

#include "core/async/async.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/sell/model/product_images.h"
#include "features/sell/ui/cost_reveal.h"
#include "features/sell/ui/painted_list.h"
#include "features/sell/ui/variant_picker.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kGridTileMax = 190;
constexpr int kGridGap = 10;
constexpr int kGridRowHeight = 64;
// The sizes of the star and the cost strip feed partsOf, so what is drawn and what answers a tap
// change together.
constexpr int kGridStar = 28;
constexpr int kGridCostHeight = 24;
constexpr int kGridRowCostWidth = 150;  // at most 190

// The first user-perceived character of the trimmed name in upper case; "?" for a blank name.
QString gridInitial(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  // A letter and its combining marks count as one, so an accent or vowel sign is not cut off. If
  // no boundary is found toNextBoundary gives -1, and one code unit is taken.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
  const qsizetype end = finder.toNextBoundary();
  return trimmed.left(end > 0 ? end : 1).toUpper();
}

// The name in at most two lines, the second cut with an ellipsis.
QStringList gridTwoLines(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  QStringList lines;
  while (lines.size() < 2) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (lines.size() == 1) {
      // The layout only finds where the second line starts. Everything from there to the end of
      // the name is handed to elidedText, because the ellipsis appears only when it is given more
      // than fits.
      lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
      break;
    }
    lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  return lines;
}

// Ten points a tenth of a turn apart, beginning at the top and alternating between tips and
// notches. A box 14 wide puts the tips 7 from the centre and the notches at 7 * 0.45 = 3.15.
QPolygonF gridStar(const QRectF& box) {
  QPolygonF star;
  const QPointF c = box.center();
  const double outer = box.width() / 2;
  const double inner = outer * 0.45;
  for (int i = 0; i < 10; ++i) {
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const double r = i % 2 == 0 ? outer : inner;
    star << QPointF(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
  }
  return star;
}

// Drawn to fill `box`, the middle of the picture kept and what overflows cut.
void gridPaintCover(QPainter& p, const QRectF& box, const QImage& image) {
  // The larger ratio makes the image reach across the box both ways. An 88 by 176 image in a 44 by
  // 44 box gives max(0.5, 0.25) = 0.5, so an 88 by 88 part is taken, starting 44 down. The image
  // must not be null, since its width and height divide here; both callers check that.
  const double scale = std::max(box.width() / image.width(), box.height() / image.height());
  const QSizeF source(box.width() / scale, box.height() / scale);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(box, image,
              QRectF(QPointF((image.width() - source.width()) / 2, (image.height() - source.height()) / 2), source));
}

// The tiles' texts laid out once, by text, font and width: drawing a tile again (a scan changes
// its count, the pointer passes, a picture arrives) then only draws glyphs, where laying out its
// lines, cutting them and shaping them each time was most of a paint.
class TileTexts {
 public:
  // The name in at most two lines, the second cut with an ellipsis.
  const QStringList& twoLines(const QString& text, const QFont& font, int width) {
    // The reference returned points into the hash and holds only until the next insert there.
    // paintTile walks these lines while draw fills laid_, which works because the caches are
    // separate hashes.
    const QString key = keyOf(text, font, width);
    auto it = lines_.find(key);
    if (it == lines_.end()) {
      // A full cache is emptied outright, with no record of what was used last; texts still on
      // screen are laid out again at their next paint.
      if (lines_.size() >= kMost) lines_.clear();
      it = lines_.insert(key, gridTwoLines(text, font, width));
    }
    return it.value();
  }
  const QString& elided(const QString& text, const QFont& font, int width) {
    const QString key = keyOf(text, font, width);
    auto it = elided_.find(key);
    if (it == elided_.end()) {
      if (elided_.size() >= kMost) elided_.clear();
      it = elided_.insert(key, QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
    }
    return it.value();
  }
  // Draws one line in the painter's font, placed in `box` as drawText places it (left, right or
  // centred; always centred upright), and never past the box.
  void draw(QPainter& p, const QRect& box, Qt::Alignment align, const QString& text) {
    if (text.isEmpty()) return;
    // Width 0, since the line is laid out unwrapped whatever the box. The colour is not in the key
    // either: the painter's pen gives it when the text is drawn.
    const QString key = keyOf(text, p.font(), 0);
    auto it = laid_.find(key);
    if (it == laid_.end()) {
      if (laid_.size() >= kMost) laid_.clear();
      QStaticText laid(text);
      laid.setTextFormat(Qt::PlainText);
      laid.setPerformanceHint(QStaticText::AggressiveCaching);
      // Prepared in the font that is part of the key, so a later draw finds the layout ready;
      // another font would force a new one.
      laid.prepare(QTransform(), p.font());
      it = laid_.insert(key, laid);
    }
    const QSizeF size = it->size();
    qreal x = box.left();
    if (align & Qt::AlignRight) x = box.left() + box.width() - size.width();
    if (align & Qt::AlignHCenter) x = box.left() + (box.width() - size.width()) / 2;
    const qreal y = box.top() + (box.height() - size.height()) / 2;
    // Half a pixel of slack spares a clip for lines cut to a whole-number width that measure a
    // fraction more. IntersectClip narrows a clip already set instead of replacing it.
    if (size.width() > box.width() + 0.5) {
      p.save();
      p.setClipRect(box, Qt::IntersectClip);
      p.drawStaticText(QPointF(x, y), *it);
      p.restore();
      return;
    }
    p.drawStaticText(QPointF(x, y), *it);
  }

 private:
  static constexpr qsizetype kMost = 4000;
  static QString keyOf(const QString& text, const QFont& font, int width) {
    // The separators keep the parts from running together: without them, width 17 with the text "0
    // ml" and width 170 with " ml" would share a key.
    return font.key() + u'\x1f' + QString::number(width) + u'\x1f' + text;
  }
  QHash<QString, QStringList> lines_;
  QHash<QString, QString> elided_;
  QHash<QString, QStaticText> laid_;
};

}  // namespace

// One product as drawn: everything worked out when the items, bill or language change, so that
// painting only draws.
struct ProductTile {
  ProductGroup group;
  QString initial;
  QString imageUrl;  // the first variant's, trimmed; empty: the initial stands for the picture
  QString detail;    // the label part: the variant's label or "{count} options"
  QString price;
  StockSummary stock;
  QString stockShort;  // the tile's stock text: "Out", "Not here" or the count
  QString stockLong;   // the row's: "Out", "Not here" or "Stock: {count} pcs"
  int onBill = 0;
  bool pinned = false;
  bool revealed = false;
  CostRevealText cost;
  QString starTip;
  // setTiles compares whole tiles to decide which rows to announce, so whatever painting shows of
  // a product must be a member here, or a change to it would not redraw the row.
  friend bool operator==(const ProductTile&, const ProductTile&) = default;
};

class ProductGridModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(tiles_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= tiles_.size()) return {};
    const ProductTile& tile = tiles_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return tile.group.first().name;
    if (role == Qt::ToolTipRole) return plainTip(tile.group.first().name);
    return {};
  }
  // The same products in the same places: the changed rows are announced; otherwise a reset,
  // which the view answers by laying out again without a widget made.
  void setTiles(QList<ProductTile> tiles) {
    // Ids are compared place by place, so a new order counts as different products: A, B, C
    // becoming A, C, B fails at index 1 and resets. A changed price or bill count leaves the ids
    // alike and goes row by row.
    bool sameProducts = tiles.size() == tiles_.size();
    for (qsizetype i = 0; sameProducts && i < tiles.size(); ++i) {
      sameProducts = tiles[i].group.productId == tiles_[i].group.productId;
    }
    if (!sameProducts) {
      beginResetModel();
      tiles_ = std::move(tiles);
      indexPictures();
      endResetModel();
      return;
    }
    bool picturesMoved = false;
    for (qsizetype i = 0; i < tiles.size(); ++i) {
      if (tiles[i] == tiles_[i]) continue;
      // Compared before the move below, which overwrites the old tile.
      picturesMoved = picturesMoved || tiles[i].imageUrl != tiles_[i].imageUrl;
      tiles_[i] = std::move(tiles[i]);
      emit dataChanged(index(int(i)), index(int(i)));
    }
    if (picturesMoved) indexPictures();
  }
  // A picture came: only the rows showing it are drawn again.
  void pictureArrived(const QString& url) {
    // value gives an empty list for a picture that no tile shows now, such as one arriving after
    // the items changed.
    for (const int row : rowsByPicture_.value(url)) emit dataChanged(index(row), index(row), {Qt::DecorationRole});
  }
  const ProductTile& tile(int row) const { return tiles_[row]; }
  const QList<ProductGroup>& groups() const { return groups_; }
  // Announces nothing, and rowCount still follows the old tiles, so new tiles have to be set
  // straight after; setItems does that through pushState.
  void setGroups(QList<ProductGroup> groups) { groups_ = std::move(groups); }

 private:
  void indexPictures() {
    rowsByPicture_.clear();
    for (qsizetype i = 0; i < tiles_.size(); ++i) {
      // Several products can share a picture, hence a list of rows for each.
      if (!tiles_[i].imageUrl.isEmpty()) rowsByPicture_[tiles_[i].imageUrl].append(int(i));
    }
  }

  QList<ProductTile> tiles_;
  QList<ProductGroup> groups_;
  QHash<QString, QList<int>> rowsByPicture_;
};

enum class TilePart { body, star, cost };

// Draws the tiles or rows and works out which part of one was hit. It reads tiles from the model
// directly and not through data(), so the indexes it is given must be that model's own, with no
// proxy model between.
class ProductTileDelegate : public QStyledItemDelegate {
 public:
  using Pressed = std::function<void(int row, TilePart part)>;
  ProductTileDelegate(const ProductGridModel* model, ProductImages* images, Pressed pressed, QObject* parent)
      : QStyledItemDelegate(parent), model_(model), images_(images), pressed_(std::move(pressed)) {}

  // Tells the view nothing; relayout emits sizeHintChanged afterwards when the size or the flow
  // differs.
  void setMode(bool list, bool canManage, QSize tile) {
    list_ = list;
    canManage_ = canManage;
    tile_ = tile;
  }
  QSize tileSize() const { return tile_; }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // A row takes the width the view offers and, before there is one, the width relayout worked
    // out.
    if (list_) return {option.rect.width() > 0 ? option.rect.width() : tile_.width(), kGridRowHeight};
    return tile_;
  }

  struct Parts {
    QRect star;
    QRect cost;
  };
  // The one source of these rectangles for painting, taps and tooltips. In the grid `r` must be
  // the tile's own rectangle. A row 600 wide from x 0 has right() 599, so its star starts at 599 -
  // 10 - 28 = 561 and its cost at 561 - 8 - 150 = 403. Without canManage_ the cost stays an empty
  // rectangle, which contains no point.
  Parts partsOf(const QRect& r) const {
    Parts p;
    if (list_) {
      p.star = QRect(r.right() - 10 - kGridStar, r.center().y() - kGridStar / 2, kGridStar, kGridStar);
      if (canManage_) {
        p.cost = QRect(p.star.left() - 8 - kGridRowCostWidth, r.center().y() - kGridCostHeight / 2, kGridRowCostWidth,
                       kGridCostHeight);
      }
    } else {
      p.star = QRect(r.right() - 8 - kGridStar, r.top() + 8, kGridStar, kGridStar);
      if (canManage_) p.cost = QRect(r.left() + 10, r.bottom() - 10 - kGridCostHeight, r.width() - 20, kGridCostHeight);
    }
    return p;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ProductTile& tile = model_->tile(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Dims the whole tile, picture and star included; the restore below puts the opacity back
    // before the next one.
    if (tile.stock.out) painter->setOpacity(0.6);
    if (list_) {
      paintRow(*painter, option.rect, tile, index.row() + 1 < model_->rowCount());
    } else {
      // Drawn at tile_ size from the corner, whatever size of rectangle the view gives.
      // editorEvent and helpEvent build the same one, so hits match what is seen.
      paintTile(*painter, QRect(option.rect.topLeft(), tile_), tile);
    }
    painter->restore();
  }

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    // The view offers mouse events to the delegate before it looks at its edit triggers, so taps
    // arrive although editing is off. Only a left release inside the tile counts; for the rest,
    // false leaves the event to the view.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const QRect r = list_ ? option.rect : QRect(option.rect.topLeft(), tile_);
    if (!r.contains(mouse->position().toPoint())) return false;
    const Parts parts = partsOf(r);
    const QPoint at = mouse->position().toPoint();
    TilePart part = TilePart::body;
    if (parts.star.contains(at)) {
      part = TilePart::star;
    } else if (canManage_ && parts.cost.contains(at)) {
      part = TilePart::cost;
    }
    pressed_(index.row(), part);
    return true;
  }

  // The star's and the peek's tooltips; the product's name elsewhere.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip || !index.isValid()) {
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const ProductTile& tile = model_->tile(index.row());
    const Parts parts = partsOf(list_ ? option.rect : QRect(option.rect.topLeft(), tile_));
    QString tip = tile.group.first().name;
    if (parts.star.contains(event->pos())) {
      tip = tile.starTip;
    } else if (canManage_ && parts.cost.contains(event->pos())) {
      tip = tile.cost.tooltip;
    }
    QToolTip::showText(event->globalPos(), plainTip(tip), view);
    return true;
  }

 private:
  void paintStar(QPainter& p, const QRect& box, bool pinned) const {
    const AppColors& colors = themeColorsOrLight();
    p.setPen(QPen(colors.border, 1));
    p.setBrush(colors.surface);
    // Half a pixel in, so that the one pixel outline stays inside the box.
    p.drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
    const QPolygonF star = gridStar(QRectF(box).adjusted(7, 7, -7, -7));
    if (pinned) {
      p.setPen(QPen(colors.warn, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(colors.warn);
    } else {
      p.setPen(QPen(colors.inkSoft, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
    }
    p.drawPolygon(star);
  }

  void paintPill(QPainter& p, const QRect& anchor, int count, bool alignRight) const {
    const AppColors& colors = themeColorsOrLight();
    QFont font = currentFont(12, QFont::Bold);
    const QString text = QString::number(count);
    // Never narrower than its height of 22, so a short count sits in a circle. A text 7 wide gives
    // 22, one 16 wide gives 16 + 14 = 30.
    const int w = std::max(22, QFontMetrics(font).horizontalAdvance(text) + 14);
    const QRect pill = alignRight ? QRect(anchor.right() - w, anchor.center().y() - 11, w, 22)
                                  : QRect(anchor.left(), anchor.top(), w, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.brand);
    p.drawRoundedRect(pill, 11, 11);
    p.setPen(colors.onBrand);
    p.setFont(font);
    texts_.draw(p, pill, Qt::AlignCenter, text);
  }

  static QFont currentFont(int pixelSize, int weight) {
    // Starts from the application font on each call, so when that font changes the keys in
    // TileTexts change with it and old layouts are not drawn.
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
  }

  void paintInitial(QPainter& p, const QRect& box, const QString& initial, int pixelSize) const {
    const AppColors& colors = themeColorsOrLight();
    p.setPen(colors.inkMuted);
    p.setFont(currentFont(pixelSize, QFont::DemiBold));
    texts_.draw(p, box, Qt::AlignCenter, initial);
  }

  // The picture's shape, rounded at the top with the card and square where the text begins; the
  // same for every tile of a size, so worked out once.
  const QPainterPath& pictureClip(QSize size, int inset) const {
    // Width in the upper 32 bits, height from bit 8 up and the inset, 1 or 2, in the low 8 bits,
    // so different shapes get different keys.
    const quint64 key = (quint64(size.width()) << 32) | (quint64(size.height()) << 8) | quint64(inset);
    auto it = clips_.find(key);
    if (it == clips_.end()) {
      QPainterPath rounded;
      // Made 12 taller than the picture, so that its lower rounded corners fall below the picture
      // and the intersection cuts them off. At 188 by 150 with inset 1 they have radius 11 and
      // begin at 162 - 11 = 151, under the edge at 150. The path starts at 0, 0 and paintTile
      // moves it into place.
      rounded.addRoundedRect(QRectF(0, 0, size.width(), size.height() + 12), 12 - inset, 12 - inset);
      QPainterPath box;
      box.addRect(QRectF(QPointF(0, 0), QSizeF(size)));
      if (clips_.size() >= 64) clips_.clear();
      it = clips_.insert(key, rounded.intersected(box));
    }
    return it.value();
  }

  void paintTile(QPainter& p, const QRect& r, const ProductTile& tile) const {
    const AppColors& colors = themeColorsOrLight();
    const bool onBill = tile.onBill >= 1;
    // Moved in by half the pen's width, 2 on the bill and 1 otherwise, because a pen is centred on
    // its path and would spill past the tile.
    const QRectF outline =
        QRectF(r).adjusted(onBill ? 1 : 0.5, onBill ? 1 : 0.5, onBill ? -1 : -0.5, onBill ? -1 : -0.5);
    p.setPen(QPen(onBill ? colors.brand : colors.border, onBill ? 2 : 1));
    p.setBrush(colors.surface);
    p.drawRoundedRect(outline, 12, 12);

    // The text block from the bottom up: buy price, price row, label, two name lines.
    const QFont nameFont = currentFont(13, QFont::DemiBold);
    const QFont smallFont = currentFont(12, QFont::Normal);
    const QFont priceFont = currentFont(14, QFont::Bold);
    const int nameLine = QFontMetrics(nameFont).height();
    const int smallLine = QFontMetrics(smallFont).height();
    const int priceLine = QFontMetrics(priceFont).height();
    // The label line is kept even when empty, so that the pictures of one row line up.
    const int textHeight =
        8 + 2 * nameLine + smallLine + 2 + priceLine + 4 + (canManage_ ? kGridCostHeight + 6 : 0) + 10;
    const int inset = onBill ? 2 : 1;
    const QRect picture(r.left() + inset, r.top() + inset, r.width() - 2 * inset,
                        std::max(40, r.height() - textHeight));
    p.save();
    p.setClipPath(pictureClip(picture.size(), inset).translated(picture.topLeft()));
    p.fillRect(picture, colors.surfaceAlt);
    if (!tile.imageUrl.isEmpty()) {
      // While it loads, and when it cannot be had, the empty picture area.
      const QImage image = images_->image(tile.imageUrl, kCardPictureWidth);
      if (!image.isNull()) gridPaintCover(p, QRectF(picture), image);
    }
    p.restore();
    if (tile.imageUrl.isEmpty()) paintInitial(p, picture, tile.initial, 40);

    paintStar(p, partsOf(r).star, tile.pinned);
    if (onBill) paintPill(p, QRect(r.left() + 8, r.top() + 8, 40, 22), tile.onBill, false);

    const int x = r.left() + 10;
    const int w = r.width() - 20;
    int y = picture.bottom() + 8;
    p.setFont(nameFont);
    p.setPen(colors.ink);
    for (const QString& line : texts_.twoLines(tile.group.first().name, nameFont, w)) {
      texts_.draw(p, QRect(x, y, w, nameLine), Qt::AlignLeft, line);
      y += nameLine;
    }
    // Counted from the picture again and not from the last name line, so a name of one line still
    // takes the room of two and the labels of a row line up.
    y = picture.bottom() + 8 + 2 * nameLine;
    if (!tile.detail.isEmpty()) {
      p.setFont(smallFont);
      p.setPen(colors.inkMuted);
      texts_.draw(p, QRect(x, y + 2, w, smallLine), Qt::AlignLeft, texts_.elided(tile.detail, smallFont, w));
    }
    y += smallLine + 2;
    const QRect priceRow(x, y + 4, w, priceLine);
    int stockWidth = 0;
    if (tile.stock.tracked) {
      p.setFont(smallFont);
      p.setPen(tile.stock.out ? colors.bad : tile.stock.notHere ? colors.inkMuted : colors.inkSoft);
      // The stock text is measured first and the price gets what is left. In a text width of 170,
      // a stock text 30 wide takes 36 and the price is cut at 134; untracked stock takes nothing.
      stockWidth = QFontMetrics(smallFont).horizontalAdvance(tile.stockShort) + 6;
      texts_.draw(p, priceRow, Qt::AlignRight, tile.stockShort);
    }
    p.setFont(priceFont);
    p.setPen(colors.ink);
    texts_.draw(p, priceRow.adjusted(0, 0, -stockWidth, 0), Qt::AlignLeft,
                texts_.elided(tile.price, priceFont, w - stockWidth));
    // Placed from the tile's bottom by partsOf and not from y, so it lies where taps are looked
    // for.
    if (canManage_) paintCostReveal(p, partsOf(r).cost, tile.cost, tile.revealed);
  }

  void paintRow(QPainter& p, const QRect& r, const ProductTile& tile, bool divider) const {
    const AppColors& colors = themeColorsOrLight();
    p.fillRect(r, tile.onBill >= 1 ? colors.brandTint : colors.surface);
    if (divider) p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colors.divider);
    const QRect thumb(r.left() + 12, r.center().y() - 22, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.surfaceAlt);
    p.drawRoundedRect(thumb, 8, 8);
    if (tile.imageUrl.isEmpty()) {
      paintInitial(p, thumb, tile.initial, 18);
    } else if (const QImage image = images_->image(tile.imageUrl, kRowPictureWidth); !image.isNull()) {
      QPainterPath rounded;
      rounded.addRoundedRect(QRectF(thumb), 8, 8);
      p.save();
      p.setClipPath(rounded);
      gridPaintCover(p, QRectF(thumb), image);
      p.restore();
    }

    const Parts parts = partsOf(r);
    paintStar(p, parts.star, tile.pinned);
    // `right` is the edge of the space still free. It moves left past the star, cost, price and
    // bill count, and the name gets the rest. In a row 600 wide from x 0, with a cost, a price 60
    // wide and a count, it goes 553, 393, 323, 273; the name starts at 67, so it has 206.
    int right = parts.star.left() - 8;
    if (canManage_) {
      paintCostReveal(p, parts.cost, tile.cost, tile.revealed);
      right = parts.cost.left() - 10;
    }
    const QFont priceFont = currentFont(14, QFont::Bold);
    const int priceWidth = QFontMetrics(priceFont).horizontalAdvance(tile.price);
    p.setFont(priceFont);
    p.setPen(colors.ink);
    texts_.draw(p, QRect(right - priceWidth, r.top(), priceWidth, r.height()), Qt::AlignRight, tile.price);
    right -= priceWidth + 10;
    if (tile.onBill >= 1) {
      paintPill(p, QRect(right - 40, r.top(), 40, r.height()), tile.onBill, true);
      right -= 50;
    }

    const int x = thumb.right() + 12;
    // At least 20, so that a very narrow row does not ask for a zero or negative width.
    const int w = std::max(20, right - x);
    const QFont nameFont = currentFont(14, QFont::DemiBold);
    const QFont smallFont = currentFont(12, QFont::Normal);
    p.setFont(nameFont);
    p.setPen(colors.ink);
    texts_.draw(p, QRect(x, r.top() + 12, w, 20), Qt::AlignLeft, texts_.elided(tile.group.first().name, nameFont, w));
    QStringList detail;
    if (!tile.detail.isEmpty()) detail.append(tile.detail);
    if (tile.stock.tracked) detail.append(tile.stockLong);
    if (!detail.isEmpty()) {
      p.setFont(smallFont);
      p.setPen(tile.stock.out ? colors.bad : colors.inkMuted);
      texts_.draw(p, QRect(x, r.top() + 34, w, 18), Qt::AlignLeft,
                  texts_.elided(detail.join(QStringLiteral(" · ")), smallFont, w));
    }
  }

  // Neither the model nor the loader is owned here: both are children of the ProductGrid.
  const ProductGridModel* model_;
  ProductImages* images_;
  Pressed pressed_;
  // The caches fill during paint, which is const, hence mutable.
  mutable TileTexts texts_;
  mutable QHash<quint64, QPainterPath> clips_;
  bool list_ = false;
  bool canManage_ = false;
  QSize tile_{kGridTileMax, int(kGridTileMax / 0.74)};
};

ProductGrid::ProductGrid(QWidget* parent)
    : Live<QWidget>(parent), model_(new ProductGridModel(this)), images_(new ProductImages({}, this)) {
  setObjectName(QStringLiteral("productGrid"));
  connect(images_, &ProductImages::arrived, model_, &ProductGridModel::pictureArrived);
  // Made after the model and the loader, whose pointers it keeps. The callback can hold `this`
  // because the delegate is the grid's child and goes with it.
  delegate_ = new ProductTileDelegate(
      model_, images_,
      [this](int row, TilePart part) {
        switch (part) {
          case TilePart::star:
            togglePin(row);
            break;
          case TilePart::cost:
            toggleCost(row);
            break;
          case TilePart::body:
            tapGroup(row);
            break;
        }
      },
      this);
  view_ = paintedList(this, QStringLiteral("productGridView"), model_, delegate_);
  view_->setResizeMode(QListView::Adjust);
  view_->setMovement(QListView::Static);
  view_->setMouseTracking(true);
  // Needs view_ and delegate_, so it comes after both. It renders only when the tile size or the
  // flow changed, so render is also called outright.
  relayout();
  render();
}

ProductGrid::~ProductGrid() = default;

// The groups go in first, as pushState builds the tiles from them. An equal list is not caught
// here as in the other setters; setTiles then finds no row to announce.
void ProductGrid::setItems(const QList<api::CounterItemDto>& items) {
  model_->setGroups(groupByProduct(items));
  pushState();
}

void ProductGrid::setCurrency(const QString& currency) {
  if (currency == currency_) return;
  currency_ = currency;
  pushState();
}

void ProductGrid::setBillQuantities(const QHash<QString, int>& quantities) {
  if (quantities == billQuantities_) return;
  billQuantities_ = quantities;
  pushState();
}

void ProductGrid::setFavouriteIds(const QSet<QString>& variantIds) {
  if (variantIds == favourites_) return;
  favourites_ = variantIds;
  pushState();
}

// Needs no pushState of its own: the switch changes the view's flow, so relayout goes on to
// render, which calls it.
void ProductGrid::setListView(bool list) {
  if (list == list_) return;
  list_ = list;
  relayout();
}

// relayout hands the flag to the delegate but stops early when the tile size stays the same, as it
// does in a list. pushState is needed even then, to fill or drop the cost texts.
void ProductGrid::setCanManage(bool canManage) {
  if (canManage == canManage_) return;
  canManage_ = canManage;
  relayout();
  pushState();
}

const QList<ProductGroup>& ProductGrid::groups() const { return model_->groups(); }

void ProductGrid::tapGroup(int row) {
  if (row < 0 || row >= groups().size()) return;
  // A copy, because a handler of tapped may set new items, which would replace the list a
  // reference points into.
  const ProductGroup group = groups()[row];
  if (group.variants.size() == 1) {
    emit tapped(group.first());
    return;
  }
  // One picker at a time. Products with a single variant have returned above and are not held up
  // by an open one.
  if (picking_) return;
  picking_ = true;
  // The lambda captures nothing: arguments are kept in the coroutine's frame, while captures would
  // be gone with the temporary lambda once this statement ends. The QPointer turns null if the
  // grid is destroyed while the picker is open.
  runDetached([](QPointer<ProductGrid> self, VariantPickerInput input) -> QCoro::Task<> {
    const std::optional<api::CounterItemDto> chosen = co_await showVariantPicker(self, std::move(input));
    if (!self) co_return;
    // Cleared before the signal, and also when nothing was chosen, so that the next tap can open a
    // picker, even one made by a handler of tapped.
    self->picking_ = false;
    if (chosen) emit self->tapped(*chosen);
  }(QPointer<ProductGrid>(this), VariantPickerInput{
                                     .group = group,
                                     .currency = currency_,
                                     .billQuantities = billQuantities_,
                                     .costRevealed = canManage_ && revealed_.contains(group.productId)}));
}

// favourites_ is not touched here; the star changes when setFavouriteIds brings different ids.
void ProductGrid::togglePin(int row) {
  if (row < 0 || row >= groups().size()) return;
  emit pinToggled(groups()[row].variants);
}

void ProductGrid::toggleCost(int row) {
  if (row < 0 || row >= groups().size() || !canManage_) return;
  const QString& id = groups()[row].productId;
  // remove returns false when the id was not there, so this line flips it. Held by product id and
  // not by row, a peek stays with its product when the items change.
  if (!revealed_.remove(id)) revealed_.insert(id);
  pushState();
}

void ProductGrid::render() {
  const AppColors& colors = themeColorsOrLight();
  QPalette palette = view_->palette();
  palette.setColor(QPalette::Base, list_ ? colors.surface : colors.canvas);
  palette.setColor(QPalette::Window, colors.canvas);
  view_->setPalette(palette);
  view_->setStyleSheet(list_ ? QStringLiteral("QListView#productGridView { border: 1px solid %1; border-radius: 12px; "
                                              "background: %2; }")
                                   .arg(colors.border.name(), colors.surface.name())
                             : QStringLiteral("QListView#productGridView { border: none; background: transparent; }"));
  pushState();
  // Colours are not part of ProductTile, so after a change of theme alone the tiles compare equal
  // and pushState announces no row; this draws them all again.
  view_->viewport()->update();
}

void ProductGrid::resizeEvent(QResizeEvent* event) {
  Live<QWidget>::resizeEvent(event);
  relayout();
}

void ProductGrid::relayout() {
  // The width as if the scroll bar showed: tiles sized by the viewport would change the content's
  // height, which shows or hides the scroll bar, which resizes the viewport, without end.
  const int width = std::max(1, view_->width() - 2 * view_->frameWidth() -
                                    view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_));
  QSize tile;
  if (list_) {
    tile = QSize(width, kGridRowHeight);
  } else {
    // Tiles at most 190 wide with 10 between them, as many as fit: the view puts half the
    // spacing on each side of a tile. One pixel short of the exact share, or the view wraps a row
    // that fills its width exactly.
    const int columns = std::max(1, int(std::ceil(double(width) / (kGridTileMax + kGridGap))));
    // Rounding the columns up keeps each share at 200 or less, so tiles fill the row without
    // passing 190. Width 1000 gives 5 columns and 999 / 5 - 10 = 189; width 1001 gives 6 and 1000
    // / 6 - 10 = 156. In a very small width the lower limit of 60 holds.
    const int w = std::clamp((width - 1) / columns - kGridGap, 60, kGridTileMax);
    // Taller for the same width when buy prices can be peeked at, to make room for their strip:
    // 189 wide is 255 high without it and 277 with it.
    tile = QSize(w, int(w / (canManage_ ? 0.68 : 0.74)));
  }
  const bool changed =
      tile != delegate_->tileSize() || view_->flow() != (list_ ? QListView::TopToBottom : QListView::LeftToRight);
  delegate_->setMode(list_, canManage_, tile);
  // A resize that leaves the tile as it was ends here and spares the view a new layout. setMode
  // has run by then, since canManage_ can change while the size does not.
  if (!changed) return;
  view_->setFlow(list_ ? QListView::TopToBottom : QListView::LeftToRight);
  view_->setWrapping(!list_);
  view_->setSpacing(list_ ? 0 : kGridGap / 2);
  // The items share one size, so naming one index is enough to have the view lay them all out
  // again.
  emit delegate_->sizeHintChanged(model_->index(0));
  render();
}

// Works out the tiles from the groups and the fields held here, in the groups' order, which keeps
// a row number good for both lists. Rebuilding them all costs little drawing, because setTiles
// announces only the tiles that differ while the products stay the same.
void ProductGrid::pushState() {
  const PosStrings strings = t(this);
  QList<ProductTile> tiles;
  tiles.reserve(model_->groups().size());
  for (const ProductGroup& group : model_->groups()) {
    ProductTile tile;
    tile.group = group;
    tile.initial = gridInitial(group.first().name);
    // A missing address and a blank one both become empty, which makes the tile show its initial.
    tile.imageUrl = group.first().imageUrl.value_or(QString()).trimmed();
    if (group.variants.size() == 1) {
      tile.detail = group.first().label.value_or(QString());
    } else {
      tile.detail = strings("products.options", {{QStringLiteral("count"), int(group.variants.size())}});
    }
    tile.price = priceText(group, currency_, strings);
    tile.stock = stockOf(group);
    if (tile.stock.tracked) {
      if (tile.stock.out) {
        tile.stockShort = tile.stockLong = strings("products.out");
      } else if (tile.stock.notHere) {
        tile.stockShort = tile.stockLong = strings("products.notHere");
      } else {
        tile.stockShort = QString::number(tile.stock.count);
        tile.stockLong = strings("products.stock", {{QStringLiteral("count"), tile.stock.count}});
      }
    }
    for (const api::CounterItemDto& v : group.variants) {
      // Summed over the variants: 2 of one and 1 of another show as 3, and a variant not on the
      // bill adds 0. One favourite variant is enough to pin the product.
      tile.onBill += billQuantities_.value(v.variantId);
      if (favourites_.contains(v.variantId)) tile.pinned = true;
    }
    tile.starTip = strings(tile.pinned ? "products.unpin" : "products.pin");
    // Turning canManage_ off hides an open peek but leaves its id in revealed_, so it is open
    // again if the flag comes back.
    tile.revealed = canManage_ && revealed_.contains(group.productId);
    if (canManage_) tile.cost = costRevealText(group.variants, currency_, tile.revealed, strings);
    tiles.append(std::move(tile));
  }
  model_->setTiles(std::move(tiles));
}

}  // namespace ivrelt

#include "moc_product_grid.cpp"
