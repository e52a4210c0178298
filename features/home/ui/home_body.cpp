/*
 * Builds the dashboard's widgets once, in HomeBody's constructor, and from then on refills and
 * shows or hides them. setInput() stores a whole new value and calls render(), which turns it into
 * tiles, cards, chart series and rows through the home_figures functions. Tiles and KPI cards come
 * from fixed pools: entry i of the list goes to widget i, and the widgets left over are hidden.
 * The two panel pairs choose their direction from the body's width, after a resize and at the end
 * of render(). Taps leave through open_ with a route, and both banners call the same retry_.
 */
#include "features/home/ui/home_body.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "app/nav/nav_icons.h"
#include "core/ui/charts/bar_chart.h"
#include "core/ui/charts/status_donut.h"
#include "core/ui/glyphs.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "core/ui/wrap_grid.h"
#include "features/analytics/public/analytics_access.h"

namespace ivrelt {

namespace {

// The object name is more than a label for tests: the style sheets in this file select by it, as
// with #bannerMessage. Plain text format keeps Qt from reading markup out of a translated or
// service-supplied string.
QLabel* homeLabel(const char* name, TextStyle TextTheme::*style, QWidget* parent, bool wrap = false) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  setTextStyle(label, style);
  return label;
}

// A style sheet on the card can select it by this name, as render() does with #twoStepOff, so
// renaming a card means changing its selector too.
QFrame* homeCard(const char* name, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QString::fromLatin1(name));
  setUiRole(card, UiRole::card);
  return card;
}

// The switch has no default, so a compiler can warn when a new kind lacks an icon. The return
// after it serves a value outside the enumerators.
NavIcon attentionIcon(AttentionKind kind) {
  switch (kind) {
    case AttentionKind::heldForFraud:
      return NavIcon::security;
    case AttentionKind::pendingOrders:
      return NavIcon::orders;
    case AttentionKind::urgentNotifications:
      return NavIcon::notifications;
    case AttentionKind::failedShipments:
      return NavIcon::shipments;
    case AttentionKind::outOfStock:
      return NavIcon::stock;
    case AttentionKind::lowStock:
      return NavIcon::inventory;
    case AttentionKind::pendingPayments:
      return NavIcon::payments;
    case AttentionKind::unansweredReviews:
      return NavIcon::inbox;
  }
  return NavIcon::dashboard;
}

// Tiles about 200 pixels wide, at most four in a row.
int tileColumns(int width) { return std::clamp(width / 200, 1, 4); }

QColor toneInk(Tone tone, const AppColors& colors) { return toneColors(tone, colors).foreground; }

}  // namespace

// One attention tile: the count large, the label below, in its tone's colours.
class AttentionTile : public TapRow {
 public:
  // Lays out the empty parts only; texts, colours, icons and the tap all come from present(),
  // which can run many times on the same tile.
  explicit AttentionTile(QWidget* parent) : TapRow(parent) {
    setObjectName(QStringLiteral("attentionTile"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    icon_ = new QLabel(this);
    icon_->setFixedSize(24, 24);
    row->addWidget(icon_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    count_ = homeLabel("attentionCount", &TextTheme::headlineSmall, this);
    column->addWidget(count_);
    label_ = homeLabel("attentionLabel", &TextTheme::labelMedium, this, true);
    column->addWidget(label_);
    row->addLayout(column, 1);
    chevron_ = new QLabel(this);
    chevron_->setFixedSize(18, 18);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
  }
  // The tile is reused for whichever item falls on its position, so everything that depends on the
  // item is set here again, including what an earlier item may have left behind.
  void present(const AttentionItem& item, const PosStrings& strings, const OpenRoute& open) {
    item_ = item;
    const AppColors& colors = themeColorsOrLight();
    const QColor ink = toneInk(item.tone(), colors);
    icon_->setPixmap(navIconPixmap(attentionIcon(item.kind), 24, ink));
    count_->setText(QString::number(item.count));
    label_->setText(item.label(strings));
    // Two lines at most.
    label_->setMaximumHeight(label_->fontMetrics().lineSpacing() * 2 + 2);
    // The ink depends on both the item's tone and the current theme, so the colour is written
    // again on each call.
    const QString css = QStringLiteral("color: %1;").arg(ink.name());
    count_->setStyleSheet(css);
    label_->setStyleSheet(css);
    chevron_->setVisible(item.route.has_value());
    chevron_->setPixmap(glyphPixmap(Glyph::chevronRight, 18, ink));
    // The lambda holds its own copies of the callback and the route: item refers to an element of
    // the body's list, which the next render replaces.
    if (item.route && open) {
      setOnTap([open, route = *item.route] { open(route); });
    } else {
      // Clears the tap of an earlier item, which would otherwise still open its route from this
      // tile.
      setOnTap({});
    }
    // The background is painted from item_, not set as a property, so a changed tone needs a
    // repaint asked for here.
    update();
  }
  // Gives the size hint's height whatever the width, so the wrapping label does not make the
  // answer vary with the column width.
  int heightForWidth(int) const override { return sizeHint().height(); }

 protected:
  // Looks the tone's background up at paint time, so a repaint after a theme change uses the
  // current colours. The labels lie on top as child widgets.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(toneColors(item_.tone(), themeColorsOrLight()).background);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }

 private:
  // AttentionItem gives its kind no default, so one is named here; a paint before the first
  // present() then still has a valid kind to take the tone from.
  AttentionItem item_{AttentionKind::heldForFraud, 0, std::nullopt};
  QLabel* icon_;
  QLabel* count_;
  QLabel* label_;
  QLabel* chevron_;
};

// ---- HomeBanner -----------------------------------------------------------------------------

HomeBanner::HomeBanner(Tone tone, std::function<void()> retry, QWidget* parent) : Live<QFrame>(parent), tone_(tone) {
  // Must match the #homeBanner selector in render(), or the background and the rounded corners are
  // lost.
  setObjectName(QStringLiteral("homeBanner"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 8, 8, 8);
  row->setSpacing(10);
  icon_ = new QLabel(this);
  icon_->setFixedSize(20, 20);
  row->addWidget(icon_);
  message_ = homeLabel("bannerMessage", &TextTheme::bodyMedium, this, true);
  row->addWidget(message_, 1);
  retry_ = new QPushButton(this);
  retry_->setObjectName(QStringLiteral("bannerRetry"));
  setUiRole(retry_, UiRole::textButton);
  // The callback moves into the connection, which ends with the banner. An empty one makes the
  // button do nothing.
  connect(retry_, &QPushButton::clicked, this, [retry = std::move(retry)] {
    if (retry) retry();
  });
  row->addWidget(retry_);
  // Comes last because render() uses the icon made above. Called from a constructor, it runs this
  // class's own version.
  render();
}

void HomeBanner::setMessage(const QString& message) { message_->setText(message); }
QString HomeBanner::message() const { return message_->text(); }

// Sets colours and the icon but no texts, so the owner has to supply the message and the button
// label. The selectors go by name, so the background applies to the banner and not to its button.
void HomeBanner::render() {
  const ToneColors colors = toneColors(tone_, themeColorsOrLight());
  setStyleSheet(QStringLiteral("#homeBanner { background: %1; border-radius: 10px; } #bannerMessage { color: %2; }")
                    .arg(colors.background.name(), colors.foreground.name()));
  icon_->setPixmap(glyphPixmap(Glyph::errorOutline, 20, colors.foreground));
}

void HomeBanner::setRetryLabel(const QString& label) { retry_->setText(buttonLabel(label)); }

// ---- PanelPair ------------------------------------------------------------------------------

PanelPair::PanelPair(QWidget* first, QWidget* second, int firstWeight, int secondWeight, QWidget* parent)
    : QWidget(parent), first_(first), second_(second), firstWeight_(firstWeight), secondWeight_(secondWeight) {
  // The first panel has index 0 in the box and the second index 1; fitWidth() sets the stretches
  // by these positions, so the order of the two addWidget calls matters.
  box_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  box_->setContentsMargins(0, 0, 0, 0);
  box_->setSpacing(16);
  box_->addWidget(first_, firstWeight_);
  box_->addWidget(second_, secondWeight_);
}

// Uses the pair's own width, which may be out of date before the parent's layout has run. HomeBody
// therefore calls fitWidth() with its own width afterwards.
void PanelPair::setShown(bool first, bool second) {
  firstShown_ = first;
  secondShown_ = second;
  fitWidth(width());
}

// Side by side, the weights share the width left after the gap: at 1200 pixels with weights 2 and
// 1, 1184 remain, so about 789 and 395 unless the panels' size limits interfere.
void PanelPair::fitWidth(int width) {
  layout_ = pairLayout(width, firstShown_, secondShown_);
  first_->setVisible(firstShown_);
  second_->setVisible(secondShown_);
  // Hiding the pair itself, not just its panels, lets the parent's column drop the spacing around
  // it as well.
  setVisible(layout_ != PairLayout::none);
  const bool side = layout_ == PairLayout::sideBySide;
  box_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Stretch works along the box's direction. Left in place when stacked, the weights would divide
  // the height between the panels, so they go to 0 and each takes its natural height.
  box_->setStretch(0, side ? firstWeight_ : 0);
  box_->setStretch(1, side ? secondWeight_ : 0);
}

// ---- HomeBody -------------------------------------------------------------------------------

HomeBody::HomeBody(OpenRoute open, std::function<void()> retry, QWidget* parent)
    : Live<QWidget>(parent), open_(std::move(open)), retry_(std::move(retry)) {
  setObjectName(QStringLiteral("homeBody"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  twoStep_ = homeCard("twoStepOff", this);
  {
    auto* row = new QHBoxLayout(twoStep_);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    twoStepIcon_ = new QLabel(twoStep_);
    twoStepIcon_->setFixedSize(28, 28);
    row->addWidget(twoStepIcon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    twoStepTitle_ = homeLabel("twoStepTitle", &TextTheme::titleSmall, twoStep_);
    texts->addWidget(twoStepTitle_);
    twoStepBody_ = homeLabel("twoStepBody", &TextTheme::bodyMedium, twoStep_, true);
    texts->addWidget(twoStepBody_);
    row->addLayout(texts, 1);
    twoStepAction_ = new QPushButton(twoStep_);
    setUiRole(twoStepAction_, UiRole::filledButton);
    connect(twoStepAction_, &QPushButton::clicked, this, [this] {
      if (open_) open_(QStringLiteral("/settings/security"));
    });
    row->addWidget(twoStepAction_, 0, Qt::AlignVCenter);
  }
  column->addWidget(twoStep_);

  // Both banners read retry_ when clicked and do nothing if it is empty. They differ in tone and
  // in message: this one has a fixed text, the other lists the missing parts.
  stale_ = new HomeBanner(
      Tone::info,
      [this] {
        if (retry_) retry_();
      },
      this);
  column->addWidget(stale_);
  unavailable_ = new HomeBanner(
      Tone::warn,
      [this] {
        if (retry_) retry_();
      },
      this);
  column->addWidget(unavailable_);

  heading_ = homeLabel("needsYou", &TextTheme::titleMedium, this);
  column->addWidget(heading_);
  tileGrid_ = new WrapGrid(tileColumns, 12, this);
  // Eight tiles, one for each AttentionKind. render() walks the tiles, not the items, so a ninth
  // kind needs a ninth tile here or its item could be left out.
  for (int i = 0; i < 8; ++i) {
    auto* tile = new AttentionTile(tileGrid_);
    tileWidgets_.push_back(tile);
    tileGrid_->addWidget(tile);
  }
  column->addWidget(tileGrid_);

  // This card and the noQueues card below share the place of the empty tile grid; with an input
  // set, render() shows at most one of them.
  caughtUp_ = homeCard("allCaughtUp", this);
  {
    auto* row = new QHBoxLayout(caughtUp_);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(12);
    caughtUpIcon_ = new QLabel(caughtUp_);
    caughtUpIcon_->setFixedSize(24, 24);
    row->addWidget(caughtUpIcon_);
    auto* texts = new QVBoxLayout;
    caughtUpTitle_ = homeLabel("caughtUpTitle", &TextTheme::titleSmall, caughtUp_);
    texts->addWidget(caughtUpTitle_);
    caughtUpBody_ = homeLabel("caughtUpBody", &TextTheme::bodyMedium, caughtUp_, true);
    setInk(caughtUpBody_, &AppColors::inkMuted);
    texts->addWidget(caughtUpBody_);
    row->addLayout(texts, 1);
  }
  column->addWidget(caughtUp_);
  noQueues_ = homeCard("noQueues", this);
  {
    auto* row = new QHBoxLayout(noQueues_);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(12);
    noQueuesIcon_ = new QLabel(noQueues_);
    noQueuesIcon_->setFixedSize(24, 24);
    row->addWidget(noQueuesIcon_);
    noQueuesTitle_ = homeLabel("noQueuesTitle", &TextTheme::bodyMedium, noQueues_, true);
    setInk(noQueuesTitle_, &AppColors::inkMuted);
    row->addWidget(noQueuesTitle_, 1);
  }
  column->addWidget(noQueues_);

  kpiGrid_ = new WrapGrid(kpiColumns, kCardGap, this);
  // Six is the most KPIs that can be shown, as render() fills these widgets by position. A seventh
  // card from kpiCards() would need another widget here.
  for (int i = 0; i < 6; ++i) {
    auto* card = new StatCard({}, {});
    kpiWidgets_.push_back(card);
    kpiGrid_->addWidget(card);
  }
  column->addWidget(kpiGrid_);

  // The empty series and "BDT" hold until the first input, when render() passes the dashboard's
  // own series and currency.
  revenue_ = new RevenueChart({}, QStringLiteral("BDT"), 220);
  revenuePanel_ = new Panel(revenue_, {.title = QString()});
  donut_ = new StatusDonut({}, open_);
  statusPanel_ = new Panel(donut_, {.title = QString()});
  charts_ = new PanelPair(revenuePanel_, statusPanel_, 2, 1, this);
  column->addWidget(charts_);

  // The row takes the tap and the frame inside it gives the card look. The outer layout has no
  // margins, so the whole card reacts.
  reports_ = new TapRow(this);
  reports_->setObjectName(QStringLiteral("reportsEntry"));
  {
    auto* frame = homeCard("reportsCard", reports_);
    auto* outer = new QVBoxLayout(reports_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(12);
    reportsIcon_ = new QLabel(frame);
    reportsIcon_->setFixedSize(24, 24);
    row->addWidget(reportsIcon_);
    auto* texts = new QVBoxLayout;
    reportsTitle_ = homeLabel("reportsTitle", &TextTheme::titleSmall, frame);
    texts->addWidget(reportsTitle_);
    reportsSubtitle_ = homeLabel("reportsSubtitle", &TextTheme::bodySmall, frame);
    setInk(reportsSubtitle_, &AppColors::inkMuted);
    texts->addWidget(reportsSubtitle_);
    row->addLayout(texts, 1);
    reportsChevron_ = new QLabel(frame);
    reportsChevron_->setFixedSize(20, 20);
    row->addWidget(reportsChevron_);
  }
  reports_->setOnTap([this] {
    if (open_) open_(QStringLiteral("/analytics"));
  });
  column->addWidget(reports_);

  top_ = new TopProductsList({}, QStringLiteral("BDT"), open_);
  topPanel_ = new Panel(top_, {.title = QString()});
  seeAll_ = new QPushButton;
  seeAll_->setObjectName(QStringLiteral("seeAllOrders"));
  setUiRole(seeAll_, UiRole::textButton);
  connect(seeAll_, &QPushButton::clicked, this, [this] {
    if (open_) open_(QStringLiteral("/orders"));
  });
  orders_ = new RowList;
  orders_->setSpacing(0);
  ordersPanel_ = new Panel(orders_, {.title = QString(), .actions = {seeAll_}});
  lists_ = new PanelPair(topPanel_, ordersPanel_, 1, 1, this);
  column->addWidget(lists_);
  // Takes up spare height at the bottom, so on a tall window the sections stay together at the top
  // instead of spreading out.
  column->addStretch(1);
  // Runs after every child exists, since render() touches them all. With no input yet it sets the
  // fixed texts and icons and returns.
  render();
}

// Replaces the whole value and renders everything again, so a caller passes complete input, not
// just the part that changed.
void HomeBody::setInput(HomeBodyInput input) {
  input_ = std::move(input);
  render();
}

// isHidden() reports the widget's own flag, so the answer holds even when the body is not on
// screen, where isVisible() would be false. render() sets these flags once it has an input, so ask
// after setInput().
bool HomeBody::showsTwoStep() const { return !twoStep_->isHidden(); }
bool HomeBody::showsStale() const { return !stale_->isHidden(); }
std::optional<QString> HomeBody::unavailableBanner() const {
  // The hidden check comes first because a hidden banner keeps the text of an earlier dashboard.
  if (unavailable_->isHidden()) return std::nullopt;
  return unavailable_->message();
}
HomeBody::EmptyGrid HomeBody::emptyGrid() const {
  if (!caughtUp_->isHidden()) return EmptyGrid::caughtUp;
  if (!noQueues_->isHidden()) return EmptyGrid::noQueues;
  return EmptyGrid::none;
}
bool HomeBody::showsReports() const { return !reports_->isHidden(); }

// The body's column has no margins, so its width is also the width each pair will get. The event's
// width is used directly, without waiting for the layout to resize the pairs.
void HomeBody::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  charts_->fitWidth(event->size().width());
  lists_->fitWidth(event->size().width());
}

// The first half sets what depends on language and theme, the second what depends on the input.
// Anything added that reads input_ belongs after the early return.
void HomeBody::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  twoStepTitle_->setText(strings("desk.2fa.offTitle"));
  twoStepBody_->setText(strings("desk.2fa.offBody"));
  twoStepAction_->setText(buttonLabel(strings("desk.2fa.offAction")));
  const ToneColors warn = toneColors(Tone::warn, colors);
  // The selectors colour the card and its two texts by name, which leaves the action button to its
  // own role's style.
  twoStep_->setStyleSheet(QStringLiteral("#twoStepOff { background: %1; border: none; border-radius: 12px; }"
                                         " #twoStepTitle, #twoStepBody { color: %2; }")
                              .arg(warn.background.name(), warn.foreground.name()));
  twoStepIcon_->setPixmap(navIconPixmap(NavIcon::security, 28, warn.foreground));
  stale_->setMessage(strings("desk.home.showingSaved"));
  stale_->setRetryLabel(strings("m.retry"));
  unavailable_->setRetryLabel(strings("m.retry"));
  heading_->setText(strings("m.needsYou"));
  caughtUpIcon_->setPixmap(glyphPixmap(Glyph::checkCircleFilled, 24, colors.good));
  caughtUpTitle_->setText(strings("m.allCaughtUp"));
  caughtUpBody_->setText(strings("m.allCaughtUpBody"));
  noQueuesIcon_->setPixmap(glyphPixmap(Glyph::eyeOff, 24, colors.inkMuted));
  noQueuesTitle_->setText(strings("m.noQueuesForRole"));
  revenuePanel_->setTitle(strings("m.revenuePerDay"));
  statusPanel_->setTitle(strings("m.ordersByStatus"));
  reportsIcon_->setPixmap(navIconPixmap(NavIcon::analytics, 24, colors.brandInk));
  reportsTitle_->setText(strings("m.reportsTitle"));
  reportsSubtitle_->setText(strings("m.analyticsSubtitle"));
  reportsChevron_->setPixmap(glyphPixmap(Glyph::chevronRight, 20, colors.inkMuted));
  topPanel_->setTitle(strings("m.bestSellers"));
  ordersPanel_->setTitle(strings("m.todaysOrders"));
  seeAll_->setText(buttonLabel(strings("m.seeAll")));
  // The constructor's call ends here, as no dashboard has been set yet.
  if (!input_) return;

  const api::AppHomeDto& home = input_->dashboard;
  twoStep_->setVisible(input_->twoStepOff);
  stale_->setVisible(input_->stale);
  unavailable_->setVisible(!home.unavailable.empty());
  if (!home.unavailable.empty()) unavailable_->setMessage(unavailableText(strings, home.unavailable));

  // With three items, tiles 0 to 2 are filled and tiles 3 to 7 hidden.
  tiles_ = attentionItems(home.attention);
  for (std::size_t i = 0; i < tileWidgets_.size(); ++i) {
    AttentionTile* tile = tileWidgets_[i];
    tile->setVisible(i < tiles_.size());
    if (i < tiles_.size()) tile->present(tiles_[i], strings, open_);
  }
  tileGrid_->setVisible(!tiles_.empty());
  // Follows the loop, so the grid is laid out with the final set of visible tiles.
  tileGrid_->relayout();
  // Having no tiles is good news only when the counts are known. Counts of 0 with nothing missing
  // give the "caught up" card; the same zeros with a part missing give the other one.
  const bool known = attentionKnown(home.attention, home.unavailable);
  caughtUp_->setVisible(tiles_.empty() && known);
  noQueues_->setVisible(tiles_.empty() && !known);

  kpis_ = kpiCards(strings, home.kpis, home.currency, input_->access);
  for (std::size_t i = 0; i < kpiWidgets_.size(); ++i) {
    StatCard* card = kpiWidgets_[i];
    card->setVisible(i < kpis_.size());
    // A hidden card keeps its old contents; they are overwritten before it is shown again.
    if (i >= kpis_.size()) continue;
    const KpiCard& kpi = kpis_[i];
    card->setLabel(kpi.label);
    card->setValue(kpi.value);
    card->setHint(std::nullopt);
    card->setChange(kpi.change);
    // As with the tiles, the callback and route are copied, because kpi refers into kpis_, which
    // the next render replaces.
    if (kpi.route && open_) {
      card->setOnTap([open = open_, route = *kpi.route] { open(route); });
    } else {
      card->setOnTap({});
    }
  }
  kpiGrid_->setVisible(!kpis_.empty());
  kpiGrid_->relayout();

  revenue_->setSeries(revenuePoints(home.series), home.currency);
  donut_->setCounts(statusSlices(home.byStatus));
  // The revenue chart depends on the revenue KPI being present, not on the series: a series
  // without that KPI stays hidden, and an empty series with it still gets its panel.
  charts_->setShown(home.kpis.revenue.has_value(), !home.byStatus.empty());

  reports_->setVisible(canOpenReports(input_->access));

  top_->setProducts(topProductRows(home.topProducts), home.currency);
  const std::vector<OrderRow> rows = orderRows(home.recentOrders);
  // The order ids serve as the keys, in the same order as rows, so the index given to the second
  // lambda below can pick the row directly.
  QStringList keys;
  for (const OrderRow& row : rows) keys << row.id;
  orders_->sync<DashboardOrderLine>(
      keys, [this](const QString&) { return new DashboardOrderLine({}, open_, orders_); },
      [&](DashboardOrderLine* line, qsizetype i) {
        // A new line is made with an empty order, so this is where it gets its contents.
        line->setOrder(rows[static_cast<std::size_t>(i)]);
        // The first row gets no divider; each later one is separated from the row above it.
        line->setDividerAbove(i > 0);
      });
  lists_->setShown(!home.topProducts.empty(), !home.recentOrders.empty());
  // setShown() has just fitted the pairs to their own widths, which can be stale: a child not laid
  // out yet is 100 pixels wide in Qt and would stack. The body's width corrects that, and new
  // input alone brings no resize event to do it.
  charts_->fitWidth(width());
  lists_->fitWidth(width());
}

}  // namespace ivrelt

#include "moc_home_body.cpp"
