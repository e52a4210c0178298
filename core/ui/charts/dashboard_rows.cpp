/*
 * Builds the rows and lists shown beside the charts: share bars, top products and order lines.
 * Figures come in through a constructor or a setter, and one filling method per widget writes them
 * into labels made once in the constructor. The lists hand RowList a key per position, a function
 * that makes a row and one that fills it. Tappable rows get their action during that filling, and
 * the action passes a route to the callback given by the owner.
 */
#include "core/ui/charts/dashboard_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "core/format/relative_time.h"
#include "core/money/money.h"
#include "core/orders/order_labels.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/mobile_strings.h"

namespace ivrelt {

namespace {

QLabel* plainLabel(const char* name, TextStyle TextTheme::*style, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  // By default QLabel guesses whether a text is markup; fixing the format shows names and amounts
  // holding tags or brackets as they are.
  label->setTextFormat(Qt::PlainText);
  setTextStyle(label, style);
  return label;
}

}  // namespace

TapRow::TapRow(QWidget* parent) : QWidget(parent) {}

// An empty function switches tapping off and brings the arrow cursor back, which is how a refilled
// row sheds its former action.
void TapRow::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TapRow::setDividerAbove(bool divider) {
  divider_ = divider;
  update();
}

void TapRow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!divider_) return;
  QPainter p(this);
  p.setPen(QPen(themeColorsOrLight().divider, 1));
  p.drawLine(0, 0, width(), 0);
}

void TapRow::mouseReleaseEvent(QMouseEvent* event) {
  // The release has to land inside the row, so pressing, dragging off and letting go cancels the
  // tap. Without an action the event goes on to the base class.
  if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    // The action may navigate away and delete this row: copy it first.
    auto action = onTap_;
    action();
    // Nothing may touch the row after the action, since it may be gone by now.
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// The thin bar itself: a rounded base across the full width with the filled part painted over it.
// It keeps just the fraction, so a resize needs no update from outside.
class ShareBar::Track : public QWidget {
 public:
  explicit Track(QWidget* parent) : QWidget(parent) { setFixedHeight(6); }
  void setFraction(double fraction) {
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const AppColors& colors = themeColorsOrLight();
    const QRectF all = rect();
    p.setBrush(colors.surfaceAlt);
    p.drawRoundedRect(all, 3, 3);
    if (fraction_ > 0) {
      p.setBrush(colors.brand);
      // The fill is at least as wide as it is high, so its rounded ends keep their shape: on a
      // track 200 wide and 6 high, a fraction of 0.01 would be 2 pixels and is drawn as 6. A
      // fraction of 0 draws no fill.
      p.drawRoundedRect(QRectF(all.left(), all.top(), std::max(all.height(), all.width() * fraction_), all.height()), 3,
                        3);
    }
  }

 private:
  double fraction_ = 0;
};

ShareBar::ShareBar(ShareBarData data, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("shareBar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(4);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  label_ = new ElidedLabel({}, this);
  label_->setObjectName(QStringLiteral("shareLabel"));
  setTextStyle(label_, &TextTheme::bodyMedium);
  // The label takes all the spare width and is the part that shortens; the value keeps the room it
  // needs.
  row->addWidget(label_, 1);
  value_ = plainLabel("shareValue", &TextTheme::labelLarge, this);
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(value_);
  column->addLayout(row);
  track_ = new Track(this);
  column->addWidget(track_);
  // Comes last because it writes to the label, the value and the track, which must all exist.
  setData(data);
}

void ShareBar::setData(const ShareBarData& data) {
  data_ = data;
  label_->setFullText(data.label);
  value_->setText(data.value);
  track_->setFraction(data.fraction);
}

ShareBarList::ShareBarList(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  rows_ = new RowList(this);
  rows_->setSpacing(6);
  column->addWidget(rows_);
  // The stretch takes up spare height, so a short list stays at the top.
  column->addStretch(1);
}

void ShareBarList::setBars(const std::vector<ShareBarData>& bars) {
  QStringList keys;
  // Rows are keyed by position: two bars may share a label (two products of one name).
  for (std::size_t i = 0; i < bars.size(); ++i) keys << QString::number(i);
  // The filling function refers to the caller's vector, so it must not be kept beyond this call.
  rows_->sync<ShareBar>(
      keys, [this](const QString&) { return new ShareBar({}, rows_); },
      [&](ShareBar* row, qsizetype i) { row->setData(bars[static_cast<std::size_t>(i)]); });
}

// ---- TopProductsList ------------------------------------------------------------------------

namespace {

// Holds labels but no product. They are public so that TopProductsList::render can fill them, and
// a row can show a different product after each change.
class ProductRow : public TapRow {
 public:
  explicit ProductRow(QWidget* parent) : TapRow(parent) {
    setObjectName(QStringLiteral("topProductRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    position = plainLabel("topPosition", &TextTheme::labelLarge, this);
    setInk(position, &AppColors::inkMuted);
    // A fixed width makes the names start at the same place in every row, whether the position has
    // one digit or two.
    position->setFixedWidth(22);
    row->addWidget(position);
    name = new ElidedLabel({}, this);
    name->setObjectName(QStringLiteral("topName"));
    setTextStyle(name, &TextTheme::bodyMedium);
    row->addWidget(name, 1);
    units = plainLabel("topUnits", &TextTheme::bodySmall, this);
    setInk(units, &AppColors::inkMuted);
    row->addWidget(units);
    revenue = plainLabel("topRevenue", &TextTheme::labelLarge, this);
    revenue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    revenue->setMinimumWidth(84);
    row->addWidget(revenue);
  }
  QLabel* position;
  ElidedLabel* name;
  QLabel* units;
  QLabel* revenue;
};

}  // namespace

TopProductsList::TopProductsList(std::vector<TopProductRow> products, QString currency, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), products_(std::move(products)), currency_(std::move(currency)), open_(std::move(open)) {
  setObjectName(QStringLiteral("topProductsList"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  placeholder_ = plainLabel("topPlaceholder", &TextTheme::bodySmall, this);
  setInk(placeholder_, &AppColors::inkMuted);
  column->addWidget(placeholder_);
  rows_ = new RowList(this);
  rows_->setSpacing(0);
  column->addWidget(rows_);
  column->addStretch(1);
  // Rendering needs both the placeholder and the row list, so it follows their creation.
  render();
}

void TopProductsList::setProducts(std::vector<TopProductRow> products, QString currency) {
  products_ = std::move(products);
  currency_ = std::move(currency);
  render();
}

bool TopProductsList::showsPlaceholder() const { return products_.empty(); }

void TopProductsList::render() {
  // Texts are looked up on each render, so rendering again brings them in line with the present
  // language.
  const MobileStrings strings = l10n(this);
  placeholder_->setText(strings.strings()("m.noOrdersYet"));
  placeholder_->setVisible(products_.empty());
  QStringList keys;
  for (std::size_t i = 0; i < products_.size(); ++i) keys << QString::number(i);
  rows_->sync<ProductRow>(
      keys, [this](const QString&) { return new ProductRow(rows_); },
      [&](ProductRow* row, qsizetype i) {
        const TopProductRow& product = products_[static_cast<std::size_t>(i)];
        // Positions count from 0 inside and from 1 on screen.
        row->position->setText(QString::number(i + 1));
        row->name->setFullText(product.name);
        row->units->setText(strings.unitsSold(product.units));
        row->revenue->setText(money(product.revenue, currency_));
        // A row can be tapped only if the product has an id and the owner gave a callback.
        if (product.productId && open_) {
          // The action holds its own copies of the callback and the id, so it does not depend on
          // products_, which setProducts may replace, or on the row.
          row->setOnTap([open = open_, id = *product.productId] { open(QStringLiteral("/products/") + id); });
        } else {
          // Rows are keyed by position, so this one may have held a product with a link before;
          // the old action has to be cleared.
          row->setOnTap({});
        }
      });
}

// ---- DashboardOrderLine ------------------------------------------------------------------------------

OrderLineTexts orderLineTexts(const PosStrings& strings, const OrderRow& order, const Instant& now) {
  const MobileStrings m(strings);
  OrderLineTexts out;
  out.number = QStringLiteral("#") + order.orderNumber;
  // The fallback stands in for a missing name only; a name that is present but empty stays empty.
  out.customer = order.customerName.value_or(strings("m.customerFallback"));
  const QString dot = QStringLiteral(" · ");
  out.meta =
      relativeTime(strings, order.placedAt, now) + dot + m.items(order.itemCount) + dot + sourceLabel(m, order.source);
  out.status = orderStatusLabel(m, order.status);
  // Each order is shown in its own currency, whereas the product list uses one for all its rows.
  out.total = money(order.grandTotal, order.currency);
  return out;
}

DashboardOrderLine::DashboardOrderLine(OrderRow order, OpenRoute open, QWidget* parent)
    : Live<TapRow>(parent), order_(std::move(order)), open_(std::move(open)) {
  setObjectName(QStringLiteral("orderLine"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 8, 0, 8);
  row->setSpacing(12);
  number_ = plainLabel("orderNumber", &TextTheme::labelLarge, this);
  // The fixed width lines up the customer names of orders below one another.
  number_->setFixedWidth(72);
  row->addWidget(number_);
  auto* middle = new QVBoxLayout;
  middle->setSpacing(2);
  customer_ = new ElidedLabel({}, this);
  customer_->setObjectName(QStringLiteral("orderCustomer"));
  setTextStyle(customer_, &TextTheme::bodyMedium);
  middle->addWidget(customer_);
  meta_ = new ElidedLabel({}, this);
  meta_->setObjectName(QStringLiteral("orderMeta"));
  setTextStyle(meta_, &TextTheme::bodySmall);
  setInk(meta_, &AppColors::inkMuted);
  middle->addWidget(meta_);
  // The middle column takes the spare width, so the customer and the details are shortened before
  // the number, badge or total.
  row->addLayout(middle, 1);
  // The badge starts blank and neutral; render gives it the label and tone of the order.
  badge_ = new StatusBadge({}, Tone::neutral, this);
  row->addWidget(badge_);
  total_ = plainLabel("orderTotal", &TextTheme::labelLarge, this);
  total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  total_->setMinimumWidth(90);
  row->addWidget(total_);
  render();
}

void DashboardOrderLine::setOrder(OrderRow order) {
  order_ = std::move(order);
  // Rendering again also replaces the tap action, so a tap opens the new order and not the former
  // one.
  render();
}

void DashboardOrderLine::render() {
  // The age of the order is written out here as text, so it stays as it was until the next render.
  texts_ = orderLineTexts(t(this), order_);
  number_->setText(texts_.number);
  customer_->setFullText(texts_.customer);
  meta_->setFullText(texts_.meta);
  badge_->setLabel(texts_.status);
  // The tone is chosen from the raw status value, not from the translated label, so it does not
  // change with the language.
  badge_->setTone(orderStatusTone(order_.status));
  total_->setText(texts_.total);
  if (open_) {
    // The callback and the id are copied into the action, which therefore stays valid even if
    // opening the route deletes this line.
    setOnTap([open = open_, id = order_.id] { open(QStringLiteral("/orders/") + id); });
  } else {
    setOnTap({});
  }
}

}  // namespace ivrelt

#include "moc_dashboard_rows.cpp"
