/*
 * Draws the category tree as a flat list: a model holds the visible rows with their labels, and a
 * delegate paints them and turns clicks into a row tap or a chevron toggle. CategoryTree joins the
 * two. The open branches in state_ and the selection in choice_ together give the rows, and
 * refresh hands them to the model after a change to either. Taps go out as signals, and the owner
 * moves the selection by calling setChoice.
 */
#include "features/sell/ui/category_tree.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <functional>

#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "features/sell/ui/painted_list.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kTreeIndent = 14;
constexpr int kTreeSlot = 28;
constexpr int kTreeRowHeight = 36;
constexpr int kTreeWidth = 220;

// A grid of four squares and a star, on the glyphs' 24-unit grid.
constexpr char kTreeGridIcon[] = "R 4 4 7 7 1.5 R 13 4 7 7 1.5 R 4 13 7 7 1.5 R 13 13 7 7 1.5";
constexpr char kTreeStarIcon[] =
    "M12 3 L14.6 8.9 L21 9.3 L16.1 13.4 L17.6 19.7 L12 16.3 L6.4 19.7 L7.9 13.4 L3 9.3 L9.4 8.9 Z";

}  // namespace

// Holds two parallel lists, one label per row, so both must be replaced together and have equal
// length. The delegate reads the rows directly through rows() and label(), while views and
// accessibility get the label through data().
class CategoryTreeModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return labels_.value(index.row());
    return {};
  }
  // The same row count: changed rows are announced; otherwise a reset (no widget is made).
  void setRows(QList<CategoryTreeRow> rows, QStringList labels) {
    if (rows.size() != rows_.size()) {
      beginResetModel();
      rows_ = std::move(rows);
      labels_ = std::move(labels);
      endResetModel();
      return;
    }
    // Row and label are both compared, so a change of language repaints the rows whose wording
    // changed even when the rows themselves are equal.
    for (qsizetype i = 0; i < rows.size(); ++i) {
      if (rows[i] == rows_[i] && labels[i] == labels_[i]) continue;
      rows_[i] = rows[i];
      labels_[i] = labels[i];
      emit dataChanged(index(int(i)), index(int(i)));
    }
  }
  const QList<CategoryTreeRow>& rows() const { return rows_; }
  const QString& label(int row) const { return labels_[row]; }

 private:
  QList<CategoryTreeRow> rows_;
  QStringList labels_;
};

// Paints the rows and decides what a click hit. It reads the model by row number, so it works only
// with indexes of the model it was given.
class CategoryTreeDelegate : public QStyledItemDelegate {
 public:
  using Pressed = std::function<void(int row, bool chevron)>;
  CategoryTreeDelegate(const CategoryTreeModel* model, Pressed pressed, QObject* parent)
      : QStyledItemDelegate(parent), model_(model), pressed_(std::move(pressed)) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width() > 0 ? option.rect.width() : kTreeWidth, kTreeRowHeight};
  }

  // Brand rows have no icon or chevron, so the empty slot is added to their indent. At depth 1 a
  // category's label starts after 14 + 28 = 42 pixels, and a brand's indent is also 14 + 28 = 42,
  // so the two line up.
  static int indentOf(const CategoryTreeRow& row) {
    if (row.kind == CategoryRowKind::brand) return row.depth * kTreeIndent + kTreeSlot;
    return row.depth * kTreeIndent;
  }
  // Takes the full item rectangle, not the inset one, and adds the 4 pixel inset itself. Painting
  // and hit testing both use it, so the clickable square is where the chevron is drawn. In a 36
  // pixel row the 28 pixel slot starts (36 - 28) / 2 = 4 pixels down.
  static QRect chevronOf(const QRect& r, const CategoryTreeRow& row) {
    return QRect(r.left() + 4 + indentOf(row), r.top() + (r.height() - kTreeSlot) / 2, kTreeSlot, kTreeSlot);
  }

  // The chevron's quarter turn, 0 (right) to 1 (down), per category id while it turns.
  void setTurn(const QString& id, double turn) { turns_[id] = turn; }
  void clearTurn(const QString& id) { turns_.remove(id); }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const CategoryTreeRow& row = model_->rows()[index.row()];
    const AppColors& colors = themeColorsOrLight();
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves a gap between the selected row's rounded background and its neighbours.
    const QRect r = option.rect.adjusted(4, 2, -4, -2);
    if (row.selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(colors.brand);
      p.drawRoundedRect(r, 8, 8);
    }
    const QColor ink = row.selected ? colors.onBrand : colors.ink;
    int x = r.left() + indentOf(row);
    QFont font = QApplication::font();
    font.setPixelSize(13);
    font.setWeight(row.selected ? QFont::DemiBold : QFont::Normal);
    if (row.kind == CategoryRowKind::all || row.kind == CategoryRowKind::favourites) {
      const QRectF icon(x + 6, r.center().y() - 8 + 0.5, 16, 16);
      paintGlyphPath(p, row.kind == CategoryRowKind::all ? kTreeGridIcon : kTreeStarIcon, icon,
                     row.selected ? colors.onBrand : colors.inkSoft);
      x += kTreeSlot;
    } else if (row.kind == CategoryRowKind::category) {
      if (row.hasChildren) {
        const QRect chevron = chevronOf(option.rect, row);
        // A running animation's value wins; without one the chevron follows the row's expanded
        // flag. The row already carries its new state while the chevron is still turning towards
        // it.
        const double turn = turns_.value(row.key, row.expanded ? 1.0 : 0.0);
        p.save();
        // The painter rotates around its origin, so the origin is moved to the chevron's centre
        // and back again. A turn of 0.5 draws it at 45 degrees.
        p.translate(QRectF(chevron).center());
        p.rotate(90.0 * turn);
        p.translate(-QRectF(chevron).center());
        paintGlyph(p, Glyph::chevronRight, QRectF(chevron).adjusted(6, 6, -6, -6),
                   row.selected ? colors.onBrand : colors.inkMuted);
        p.restore();
      }
      // The slot is skipped for a category without children too, so that labels of one depth stay
      // aligned.
      x += kTreeSlot;
    } else {
      font.setItalic(row.unbranded);
    }
    p.setFont(font);
    p.setPen(ink);
    QString count;
    if (row.kind == CategoryRowKind::brand) count = QString::number(row.count);
    // The count keeps its own width plus a 10 pixel gap, and the label is cut to what remains. A
    // count 14 pixels wide takes 24 from the label, while rows without a count lose nothing.
    const int countWidth = count.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(count) + 10;
    const QRect text(x + 4, r.top(), r.right() - 8 - countWidth - (x + 4), r.height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(model_->label(index.row()), Qt::ElideRight, text.width()));
    if (!count.isEmpty()) {
      p.setPen(row.selected ? colors.onBrand : colors.inkMuted);
      p.drawText(QRect(r.right() - 8 - countWidth, r.top(), countWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                 count);
    }
    p.restore();
  }

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    // Only the release of the left button acts; other events return false and stay unhandled here.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const CategoryTreeRow& row = model_->rows()[index.row()];
    const bool chevron = row.kind == CategoryRowKind::category && row.hasChildren &&
                         chevronOf(option.rect, row).contains(mouse->position().toPoint());
    // `row` refers into the model's list, which the callback may replace through refresh(), so
    // nothing reads it after this call.
    pressed_(index.row(), chevron);
    return true;
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (!index.isValid() || event->type() != QEvent::ToolTip) {
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // The chevron's tooltip is the category's name; a long name cut in its row shows whole.
    const QString& label = model_->label(index.row());
    // An empty label has nothing to show, so the event is reported as not handled.
    if (label.isEmpty()) return false;
    QToolTip::showText(event->globalPos(), plainTip(label), view);
    return true;
  }

 private:
  const CategoryTreeModel* model_;
  Pressed pressed_;
  QHash<QString, double> turns_;
};

CategoryTree::CategoryTree(QWidget* parent) : Live<QWidget>(parent), model_(new CategoryTreeModel(this)) {
  setObjectName(QStringLiteral("categoryTree"));
  setFixedWidth(kTreeWidth);
  // The delegate needs the model, the view needs both, and render() needs the view, so the order
  // of these steps matters.
  delegate_ = new CategoryTreeDelegate(
      model_, [this](int row, bool chevron) { chevron ? toggleRow(row) : tapRow(row); }, this);
  view_ = paintedList(this, QStringLiteral("categoryTreeView"), model_, delegate_);
  render();
}

CategoryTree::~CategoryTree() = default;

void CategoryTree::setChoice(const CategoryChoice& choice) {
  // The same choice changes nothing once there are rows, because refresh() already runs wherever
  // the open branches change.
  if (choice == choice_ && !model_->rows().isEmpty()) return;
  choice_ = choice;
  refresh();
}

const QList<CategoryTreeRow>& CategoryTree::rows() const { return model_->rows(); }

void CategoryTree::tapRow(int row) {
  if (row < 0 || row >= rows().size()) return;
  // A copy, because refresh() below replaces the list that the row lives in.
  const CategoryTreeRow tapped = rows()[row];
  // The tap may change the open branches in state_, so the rows are refreshed before the signals
  // go out. choice_ stays as it was, and the new selection shows only when the owner calls
  // setChoice. Each signal is sent only if the tap filled its part.
  const CategoryTap tap = state_.tap(choice_, tapped);
  refresh();
  if (tap.category) emit categoryChosen(*tap.category);
  if (tap.brand) emit brandChosen(*tap.brand);
}

void CategoryTree::toggleRow(int row) {
  if (row < 0 || row >= rows().size()) return;
  const CategoryTreeRow tapped = rows()[row];
  // The method is public, so it checks for itself that the row is a category with children.
  if (tapped.kind != CategoryRowKind::category || !tapped.hasChildren) return;
  state_.toggle(tapped);
  // The chevron turns over 150 ms; the rows below change at once.
  auto* turn = new QVariantAnimation(this);
  turn->setDuration(150);
  // `tapped` was copied before the toggle, so its flag is the old state: a closed branch turns
  // from 0 to 1, an open one from 1 to 0.
  turn->setStartValue(tapped.expanded ? 1.0 : 0.0);
  turn->setEndValue(tapped.expanded ? 0.0 : 1.0);
  const QString id = tapped.key;
  // The angle is not part of the model's rows, so the viewport is asked to repaint directly. The
  // lambda keeps the category's id because row numbers shift when branches open.
  connect(turn, &QVariantAnimation::valueChanged, this, [this, id](const QVariant& value) {
    delegate_->setTurn(id, value.toDouble());
    view_->viewport()->update();
  });
  // With the turn removed, paint falls back on the row's expanded flag, which matches the
  // animation's end value.
  connect(turn, &QVariantAnimation::finished, this, [this, id] {
    delegate_->clearTurn(id);
    view_->viewport()->update();
  });
  turn->start(QAbstractAnimation::DeleteWhenStopped);
  refresh();
}

void CategoryTree::render() {
  const AppColors& colors = themeColorsOrLight();
  view_->setStyleSheet(
      QStringLiteral("QListView#categoryTreeView { border: none; background: %1; }").arg(colors.surface.name()));
  refresh();
  // New theme colours can leave rows and labels equal, in which case the model announces no
  // change; this repaints the rows regardless.
  view_->viewport()->update();
}

// Rebuilds all rows from the open branches and the choice, and adds exactly one label per row in
// the same order, as setRows indexes both lists together. Fixed entries and the brandless row take
// translated texts, the others their own names.
void CategoryTree::refresh() {
  const PosStrings strings = t(this);
  QList<CategoryTreeRow> rows = state_.rows(choice_);
  QStringList labels;
  labels.reserve(rows.size());
  for (const CategoryTreeRow& row : rows) {
    switch (row.kind) {
      case CategoryRowKind::all:
        labels.append(strings("products.all"));
        break;
      case CategoryRowKind::favourites:
        labels.append(strings("products.favourites"));
        break;
      case CategoryRowKind::category:
        labels.append(row.name);
        break;
      case CategoryRowKind::brand:
        labels.append(row.unbranded ? strings("products.noBrand") : row.name);
        break;
    }
  }
  model_->setRows(std::move(rows), std::move(labels));
}

}  // namespace ivrelt

#include "moc_category_tree.cpp"
