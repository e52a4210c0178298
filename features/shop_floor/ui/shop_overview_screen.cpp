/*
 * Shows one page of shop figures whose widgets are built once, without texts, and refilled by
 * render() on each change. The access watch comes first: it settles whether the page is open and
 * lets follow() start or drop the watch on the overview data. Both watches end in render(), which
 * picks the forbidden, loading, failed or filled page. Presses lead out through go(); the cards
 * look up their target in routes_, which render() fills along with the figures.
 */
#include "features/shop_floor/ui/shop_overview_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "app/nav/nav_icons.h"
#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/state/watch.h"
#include "core/ui/data_table.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"

namespace ivrelt {

namespace {

// Fixed widths, so cards and panels keep their size whatever the window does. The two panels need
// 640 + 420 = 1060 side by side, before any gap or margin.
constexpr int kOverviewCardWidth = 240;
constexpr int kLatestWidth = 640;
constexpr int kShiftsWidth = 420;

// Called twice, so two rows carry the same object name and a lookup by name has to expect both.
QWidget* overviewCardRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("overviewCards"));
  row->setLayout(new FlowRow(14));
  return row;
}

// The button starts without text because render() supplies it in the current language.
// Auto-default is off so that Enter inside a dialog does not press it.
QPushButton* overviewTextButton(QWidget* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  setUiRole(button, UiRole::textButton);
  return button;
}

}  // namespace

// Texts and icons stay empty here and come from render(), so a change of language or theme needs
// no rebuilding. The watches are made last because their callbacks touch nearly every widget
// created above them.
ShopOverviewScreen::ShopOverviewScreen(ProviderContainer& container, Open open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)) {
  setObjectName(QStringLiteral("shopOverviewScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pages_ = new QStackedWidget(this);
  outer->addWidget(pages_);
  forbidden_ = new EmptyState({}, {}, {}, pages_);
  forbidden_->setObjectName(QStringLiteral("overviewForbidden"));
  pages_->addWidget(forbidden_);

  scroller_ = new QScrollArea(this);
  scroller_->setObjectName(QStringLiteral("overviewScroller"));
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidgetResizable(true);
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("overviewPage"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 16, 24, 24);
  column->setSpacing(14);

  refresh_ = new QToolButton(page);
  refresh_->setObjectName(QStringLiteral("overviewRefresh"));
  refresh_->setAutoRaise(true);
  // Refresh drops the provider's value instead of calling the service itself; the watch set in
  // follow() brings the new answer to render().
  connect(refresh_, &QToolButton::clicked, this, [this] { container_.invalidate(shopOverviewProvider); });
  sell_ = new QPushButton(page);
  sell_->setObjectName(QStringLiteral("overviewSell"));
  sell_->setAutoDefault(false);
  setUiRole(sell_, UiRole::filledButton);
  connect(sell_, &QPushButton::clicked, this, [this] { go(QStringLiteral("/pos/sell")); });
  heading_ = new SfHeading({}, QString(), {refresh_, sell_}, {}, page);
  column->addWidget(heading_);

  auto* today = overviewCardRow(page);
  auto* standing = overviewCardRow(page);
  // Cards 0 to 3 go into the first row and 4 to 7 into the second, the same split render() uses.
  // Each press reads routes_[i] at that moment, so the card follows the latest data. Until the
  // first figures arrive the route is empty and go() ignores the press.
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    QWidget* row = i < 4 ? today : standing;
    cards_[i] = new StatCard(
        {}, {}, std::nullopt, [this, i] { go(routes_[i]); }, std::nullopt, row);
    cards_[i]->setObjectName(QStringLiteral("overviewCard"));
    cards_[i]->setFixedWidth(kOverviewCardWidth);
    row->layout()->addWidget(cards_[i]);
    row->layout()->setAlignment(cards_[i], Qt::AlignTop);
  }
  column->addWidget(today);

  auto* panels = new QWidget(page);
  panels->setObjectName(QStringLiteral("overviewPanels"));
  panels->setLayout(new FlowRow(14));

  allSales_ = overviewTextButton(page, "overviewAllSales");
  connect(allSales_, &QPushButton::clicked, this, [this] { go(QStringLiteral("/pos/sales")); });
  // The table and the empty state share this stack, and render() shows one of them depending on
  // whether there are recent sales. The row id becomes the sale's route, so overviewRecentRows has
  // to give each row the id of its sale.
  recentPages_ = new QStackedWidget(page);
  // The time column takes three parts, not two: at two a date with its time is cut short.
  recent_ = new SfTable(
      {{QString(), 2}, {QString(), 3}, {QString(), 3}, {QString(), 2, true}},
      [this](const QString& id) { go(Routes::sale(id)); }, recentPages_);
  recent_->setObjectName(QStringLiteral("overviewRecent"));
  noSales_ = new EmptyState({}, {}, {}, recentPages_);
  noSales_->setObjectName(QStringLiteral("overviewNoSales"));
  recentPages_->addWidget(recent_);
  recentPages_->addWidget(noSales_);
  latestPanel_ = new Panel(recentPages_, {.title = QString(), .actions = {allSales_}}, panels);
  latestPanel_->setFixedWidth(kLatestWidth);
  panels->layout()->addWidget(latestPanel_);
  panels->layout()->setAlignment(latestPanel_, Qt::AlignTop);

  registers_ = overviewTextButton(page, "overviewRegisters");
  connect(registers_, &QPushButton::clicked, this, [this] { go(QStringLiteral("/shop/registers")); });
  shiftPages_ = new QStackedWidget(page);
  // Two columns in the proportion 3 to 2, with blank titles because the table below is made
  // without a header. The rows set in render() have to match these two columns, and their ids are
  // used as session ids when a row is opened.
  auto* shiftModel = new TableModel({{"", {.flex = 3}}, {"", {.flex = 2, .numeric = true}}}, this);
  shifts_ = new DataTable(shiftModel,
                          {.onOpen = [this](const QString& id) { go(Routes::session(id)); },
                           .fitRows = true,
                           .rowHeight = 52,
                           .header = false},
                          shiftPages_);
  shifts_->setObjectName(QStringLiteral("overviewShifts"));
  noShifts_ = plainTextLabel(shiftPages_);
  noShifts_->setObjectName(QStringLiteral("overviewNoShifts"));
  noShifts_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setTextStyle(noShifts_, &TextTheme::bodySmall);
  setInk(noShifts_, &AppColors::inkMuted);
  shiftPages_->addWidget(shifts_);
  shiftPages_->addWidget(noShifts_);
  shiftsPanel_ = new Panel(shiftPages_, {.title = QString(), .actions = {registers_}}, panels);
  shiftsPanel_->setFixedWidth(kShiftsWidth);
  panels->layout()->addWidget(shiftsPanel_);
  panels->layout()->setAlignment(shiftsPanel_, Qt::AlignTop);
  column->addWidget(panels);
  // This row was filled together with the first one but belongs below the panels, so it is added
  // here.
  column->addWidget(standing);
  column->addStretch(1);
  scroller_->setWidget(page);

  // PageStates wraps the scroller, so loading and failure replace the whole page, and retry does
  // the same as the refresh button. The outer stack then holds just the forbidden page and this
  // one.
  states_ = new PageStates(scroller_, {.onRetry = [this] { container_.invalidate(shopOverviewProvider); }}, pages_);
  pages_->addWidget(states_);

  // The access watch is set once here, while the overview watch is cleared and set again by
  // follow().
  accessWatch_ = new Watch(this, container_);
  overviewWatch_ = new Watch(this, container_);
  accessWatch_->on(
      accessProvider,
      [this](const AsyncValue<std::optional<ShopAccess>>& value) {
        // access_ has to be updated before follow() reads it. The comparison avoids a new
        // subscription when access stays the same; a change of the selling right alone still
        // reaches render(), which shows or hides the sell button.
        const PageAccess before = access_;
        access_ = pageAccess(value, QStringLiteral("shop.read"));
        canSell_ = accessCan(value, QStringLiteral("pos.sell"));
        if (before != access_) follow();
        render();
      },
      true);
}

ShopOverviewScreen::~ShopOverviewScreen() = default;

// While the page is not forbidden, PageStates answers which of its own parts is in view.
QWidget* ShopOverviewScreen::shownPart() const {
  if (pages_->currentWidget() == forbidden_) return forbidden_;
  return states_->shown();
}

// An empty std::function throws when called, and a card without a target has an empty route, so
// both are checked.
void ShopOverviewScreen::go(const QString& route) {
  if (open_ && !route.isEmpty()) open_(route);
}

// Clearing first keeps a second watch from piling up and also drops the data watch when access is
// lost. The caller renders right afterwards, so nothing is drawn here.
void ShopOverviewScreen::follow() {
  overviewWatch_->clear();
  // Without the right nothing is asked of the service.
  if (access_ != PageAccess::open) return;
  overviewWatch_->on(
      shopOverviewProvider, [this](const auto&) { render(); }, false);
}

// The texts and icons are set before the early returns below, so the forbidden page has its title
// too.
void ShopOverviewScreen::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  heading_->setTitle(strings("sf.ov.title"));
  heading_->setSubtitle(strings("sf.ov.description"));
  refresh_->setToolTip(strings("desk.refresh"));
  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.inkMuted));
  sell_->setText(buttonLabel(strings("shell.till")));
  sell_->setIcon(navIcon(NavIcon::sell, colors.onBrand, 18));
  sell_->setVisible(canSell_);
  forbidden_->setTitle(strings("m.errorForbidden"));
  forbidden_->setIcon(glyphIcon(Glyph::lock, colors.brandInk));
  latestPanel_->setTitle(strings("sf.ov.latest"));
  shiftsPanel_->setTitle(strings("sf.ov.openShifts"));
  allSales_->setText(buttonLabel(strings("sf.ov.allSales")));
  registers_->setText(buttonLabel(strings("sf.nav.registers")));
  recent_->setColumnLabels(
      {strings("sf.ov.receipt"), strings("sf.ov.time"), strings("sf.ser.customer"), strings("sf.ov.total")});
  noSales_->setTitle(strings("sf.ov.noSales"));
  noSales_->setBody(strings("sf.ov.noSalesBody"));
  noSales_->setIcon(navIcon(NavIcon::inbox, colors.brandInk, 24));
  noShifts_->setText(strings("sf.ov.noShifts"));

  // Leaving here, and again while access is loading, keeps the overview provider unread until the
  // page is open.
  if (access_ == PageAccess::forbidden) {
    pages_->setCurrentWidget(forbidden_);
    return;
  }
  pages_->setCurrentWidget(states_);
  if (access_ == PageAccess::loading) {
    states_->setState(PageState::loading);
    return;
  }
  const PageStateOf<api::ShopOverviewDto> shown = pageStateOf(container_.read(shopOverviewProvider));
  // On failure, or with no value yet, the widgets keep their former content behind the page that
  // PageStates shows.
  if (shown.value != nullptr && shown.state != PageState::failed) {
    const api::ShopOverviewDto& o = *shown.value;
    const std::array<OverviewCard, 4> today = overviewTodayCards(strings, o);
    const std::array<OverviewCard, 4> standing = overviewStandingCards(strings, o);
    // Card 5, for example, takes standing[1], and its route is stored in routes_[5] for the press
    // handler.
    for (std::size_t i = 0; i < cards_.size(); ++i) {
      const OverviewCard& card = i < 4 ? today[i] : standing[i - 4];
      cards_[i]->setLabel(strings(card.labelKey));
      cards_[i]->setValue(card.value);
      cards_[i]->setHint(card.hint);
      routes_[i] = card.route;
    }
    recent_->setRows(overviewRecentRows(strings, o));
    // The cast gives both branches one type; pointers to two unrelated widget classes cannot meet
    // in a conditional.
    recentPages_->setCurrentWidget(o.recent.empty() ? static_cast<QWidget*>(noSales_) : recent_);
    shifts_->tableModel()->setRows(overviewShiftRows(o));
    shiftPages_->setCurrentWidget(o.openSessions.empty() ? static_cast<QWidget*>(noShifts_) : shifts_);
  }
  // The state is set after the filling, so the content is current when it comes into view.
  states_->setState(shown.state, shown.error);
}

}  // namespace ivrelt

#include "moc_shop_overview_screen.cpp"
