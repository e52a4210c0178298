/*
 * Builds the whole reports page once in the constructor and afterwards only fills it: render()
 * sets the fixed texts, while showSales, showStock and showAge each bring one report into its
 * section. Access steers the rest: when it changes, follow() drops the report watches and sets
 * them up again only if the page is open. A new channel or new days pass through setKey and
 * watchKey, which watch the report for that key. The sections read their reports from the
 * container each time they draw, so the screen holds no copy of one that could fall out of step.
 */
#include "features/shop_floor/ui/reports_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "app/nav/nav_icons.h"
#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/list/shop_floor_providers.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/charts/bar_chart.h"
#include "core/ui/export_csv.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/list_view.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"

namespace ivrelt {

namespace {

constexpr int kSalesCardWidth = 220;
constexpr int kBreakdownWidth = 460;
constexpr int kAgingCardWidth = 200;
constexpr int kAgingCardsMade = 4;
constexpr int kBarsHeight = 220;
constexpr int kNothingHeight = 80;

QLabel* reportSmall(QWidget* parent, const char* name) {
  QLabel* label = plainTextLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  setTextStyle(label, &TextTheme::bodySmall);
  setInk(label, &AppColors::inkMuted);
  return label;
}

QWidget* reportFlow(QWidget* parent, const char* name) {
  auto* row = new QWidget(parent);
  row->setObjectName(QString::fromLatin1(name));
  row->setLayout(new FlowRow(14));
  return row;
}

// The layout comes back through lines so the caller can add rows to it; the returned box owns it.
QWidget* reportColumn(QWidget* parent, QVBoxLayout** lines) {
  auto* box = new QWidget(parent);
  *lines = new QVBoxLayout(box);
  (*lines)->setContentsMargins(0, 0, 0, 0);
  (*lines)->setSpacing(14);
  return box;
}

// These ids tie the channel row to the key: render() offers them and marks one as chosen, and the
// row's callback compares against them. Both sides must use the same pair.
const QString kChannelPos = QStringLiteral("pos");
const QString kChannelAll = QStringLiteral("all");

}  // namespace

ReportsScreen::ReportsScreen(ProviderContainer& container, Open open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)) {
  setObjectName(QStringLiteral("reportsScreen"));
  // The picker below is given this same function, so the first range and the picker work from one
  // idea of today.
  today_ = container_.read(shopTodayProvider);
  key_ = initialSalesReportKey(today_());

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pages_ = new QStackedWidget(this);
  outer->addWidget(pages_);
  forbidden_ = new EmptyState({}, {}, {}, pages_);
  forbidden_->setObjectName(QStringLiteral("reportsForbidden"));
  pages_->addWidget(forbidden_);
  scroller_ = new QScrollArea(pages_);
  scroller_->setObjectName(QStringLiteral("reportsScroller"));
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidgetResizable(true);
  pages_->addWidget(scroller_);

  // Made inside the screen from the start, so every piece finds the screen's language at once.
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("reportsPage"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 16, 24, 24);
  column->setSpacing(14);

  ledgers_ = new QPushButton(page);
  ledgers_->setObjectName(QStringLiteral("reportsLedgers"));
  ledgers_->setAutoDefault(false);
  setUiRole(ledgers_, UiRole::outlinedButton);
  connect(ledgers_, &QPushButton::clicked, this, [this] { go(QStringLiteral("/shop/reports/ledgers")); });
  heading_ = new SfHeading({}, QString(), {ledgers_}, {}, page);
  column->addWidget(heading_);

  auto* controls = reportFlow(page, "reportsControls");
  channels_ = new ChoiceRow(
      true,
      [this](const std::optional<QString>& value) {
        // A cleared choice is ignored, so the key keeps the channel it had.
        if (!value) return;
        // Starting from a copy of the current key keeps the other half: a new channel keeps the
        // chosen days, and the picker's callback below keeps the channel in the same way.
        SalesReportKey next = key_;
        next.channel = *value == kChannelAll ? api::ShopReportChannel::all : api::ShopReportChannel::pos;
        setKey(next);
      },
      controls);
  channels_->setObjectName(QStringLiteral("reportsChannel"));
  picker_ = new SfRangePicker(
      key_.range,
      [this](const DayRange& range) {
        SalesReportKey next = key_;
        next.range = range;
        setKey(next);
      },
      today_, controls);
  controls->layout()->addWidget(channels_);
  controls->layout()->addWidget(picker_);
  column->addWidget(controls);

  // Sales.
  QVBoxLayout* salesLines = nullptr;
  QWidget* sales = reportColumn(page, &salesLines);
  auto* cards = reportFlow(sales, "reportsSalesCards");
  // The loop variable is a reference to the array's own pointer, so each new card lands in
  // salesCards_, where showSales finds it by index.
  for (StatCard*& card : salesCards_) {
    card = new StatCard({}, {}, std::nullopt, {}, std::nullopt, cards);
    card->setObjectName(QStringLiteral("reportsSalesCard"));
    card->setFixedWidth(kSalesCardWidth);
    cards->layout()->addWidget(card);
    cards->layout()->setAlignment(card, Qt::AlignTop);
  }
  salesLines->addWidget(cards);
  uncosted_ = reportSmall(sales, "reportsUncosted");
  setInk(uncosted_, &AppColors::warn);
  salesLines->addWidget(uncosted_);
  // Both charts get their text for the empty case here, so showSales hands over the bars without
  // the switch to a separate note that the tables need.
  const BarChartStyle bars{.emptyKey = QStringLiteral("sf.rep.nothing"),
                           .report = true,
                           .placeholderHeight = kNothingHeight,
                           .animationMs = kReportBarsAnimationMs};
  dayBars_ = new BarChart(bars, kBarsHeight, sales);
  dayBars_->setObjectName(QStringLiteral("reportsDayBars"));
  dayPanel_ =
      new Panel(dayBars_, {.title = QString(), .actions = {makeCsv(api::ShopReportExport::days, sales)}}, sales);
  salesLines->addWidget(dayPanel_);
  hourBars_ = new BarChart(bars, kBarsHeight, sales);
  hourBars_->setObjectName(QStringLiteral("reportsHourBars"));
  hourPanel_ =
      new Panel(hourBars_, {.title = QString(), .actions = {makeCsv(api::ShopReportExport::hours, sales)}}, sales);
  salesLines->addWidget(hourPanel_);
  auto* breakdownRow = reportFlow(sales, "reportsBreakdowns");
  for (Breakdown which : kBreakdowns) {
    const BreakdownLayout shape = breakdownLayout(which);
    std::vector<SfColumn> columns{{QString(), 3}};
    // The columns must match the labels set in render() and the cells made by breakdownRows. A
    // panel with a count has three columns, weighted 3, 2 and 2; one without has two, weighted 3
    // and 2.
    if (shape.countKey != nullptr) columns.push_back({QString(), 2, true});
    columns.push_back({QString(), 2, true});
    // The enumerator's number is the panel's place in the array, from tenders at 0 to categories
    // at 4. render() and showSales use the same index, so a new breakdown needs a place here as
    // well as in kBreakdowns.
    TablePanel& panel = breakdowns_[static_cast<std::size_t>(which)];
    panel = makeTablePanel(std::move(columns), {}, {makeCsv(shape.kind, breakdownRow)}, shape.hintKey != nullptr,
                           breakdownRow);
    panel.panel->setFixedWidth(kBreakdownWidth);
    breakdownRow->layout()->addWidget(panel.panel);
    breakdownRow->layout()->setAlignment(panel.panel, Qt::AlignTop);
  }
  salesLines->addWidget(breakdownRow);
  top_ = makeTablePanel(
      {{QString(), 4}, {QString(), 2, true}, {QString(), 2, true}, {QString(), 2, true}},
      [this](const QString& id) {
        // A row's id is only its place in the list, so the tap looks it up in the report of the
        // current key. With no report at hand the tap does nothing.
        if (const api::SalesReportDto* r = container_.read(salesReportProvider(key_)).valueOrPrevious())
          go(topProductRoute(*r, id));
      },
      {makeCsv(api::ShopReportExport::products, sales)}, false, sales);
  salesLines->addWidget(top_.panel);
  // The family is named without a key, so a retry covers the reports of the other held keys too,
  // not just the one shown.
  salesStates_ = new PageStates(sales, {.onRetry = [this] { container_.invalidate(salesReportProvider); }}, page);
  salesStates_->setObjectName(QStringLiteral("reportsSales"));
  column->addWidget(salesStates_);

  // The shelf.
  shelfTitle_ = plainTextLabel(page);
  shelfTitle_->setObjectName(QStringLiteral("reportsShelfTitle"));
  setTextStyle(shelfTitle_, &TextTheme::titleLarge);
  column->addWidget(shelfTitle_);
  QVBoxLayout* stockLines = nullptr;
  QWidget* stock = reportColumn(page, &stockLines);
  auto* stockCardRow = reportFlow(stock, "reportsStockCards");
  for (StatCard*& card : stockCards_) {
    card = new StatCard({}, {}, std::nullopt, {}, std::nullopt, stockCardRow);
    card->setObjectName(QStringLiteral("reportsStockCard"));
    card->setFixedWidth(kSalesCardWidth);
    stockCardRow->layout()->addWidget(card);
    stockCardRow->layout()->setAlignment(card, Qt::AlignTop);
  }
  stockLines->addWidget(stockCardRow);
  // The empty tap function leaves these rows without a route, as in the table of items not
  // selling; the top products and both stock age tables open one.
  reorder_ = makeTablePanel({{QString(), 4}, {QString(), 2, true}, {QString(), 2, true}, {QString(), 2, true}}, {},
                            {makeCsv(api::ShopReportExport::reorder, stock)}, false, stock);
  stockLines->addWidget(reorder_.panel);
  notSelling_ = makeTablePanel({{QString(), 4}, {QString(), 2, true}, {QString(), 2, true}, {QString(), 2, true}}, {},
                               {makeCsv(api::ShopReportExport::deadStock, stock)}, false, stock);
  stockLines->addWidget(notSelling_.panel);
  stockStates_ = new PageStates(stock, {.onRetry = [this] { container_.invalidate(stockReportProvider); }}, page);
  stockStates_->setObjectName(QStringLiteral("reportsStock"));
  column->addWidget(stockStates_);

  // Stock age.
  QVBoxLayout* ageLines = nullptr;
  QWidget* age = reportColumn(page, &ageLines);
  auto* ageBox = new QWidget(age);
  auto* ageBoxLines = new QVBoxLayout(ageBox);
  ageBoxLines->setContentsMargins(0, 0, 0, 0);
  ageBoxLines->setSpacing(10);
  ageHint_ = reportSmall(ageBox, "reportsAgeHint");
  ageBoxLines->addWidget(ageHint_);
  // This row must exist before the first addAgingCard(), which uses it as the card's parent and
  // adds to its layout.
  agingRow_ = reportFlow(ageBox, "reportsAgingCards");
  ageBoxLines->addWidget(agingRow_);
  // The usual four buckets are made with the page, so the answer only fills them in.
  for (int i = 0; i < kAgingCardsMade; ++i) addAgingCard()->hide();
  agePanel_ = new Panel(ageBox, {.title = QString()}, age);
  ageLines->addWidget(agePanel_);
  oldest_ = makeTablePanel(
      {{QString(), 4}, {QString(), 2, true}, {QString(), 2, true}, {QString(), 2, true}},
      [this](const QString& id) {
        if (const api::LotsReportDto* r = container_.read(stockAgeProvider).valueOrPrevious()) go(oldestRoute(*r, id));
      },
      {}, false, age);
  ageLines->addWidget(oldest_.panel);
  noCost_ = makeTablePanel(
      {{QString(), 4}, {QStringLiteral("SKU"), 2}, {QString(), 2, true}},
      [this](const QString& id) {
        if (const api::LotsReportDto* r = container_.read(stockAgeProvider).valueOrPrevious())
          go(uncostedRoute(*r, id));
      },
      {}, true, age);
  ageLines->addWidget(noCost_.panel);
  ageStates_ = new PageStates(age, {.onRetry = [this] { container_.invalidate(stockAgeProvider); }}, page);
  ageStates_->setObjectName(QStringLiteral("reportsAge"));
  column->addWidget(ageStates_);
  column->addStretch(1);
  scroller_->setWidget(page);

  // The watches come last because their callbacks end in render(), which touches nearly every
  // widget made above.
  accessWatch_ = new Watch(this, container_);
  contextWatch_ = new Watch(this, container_);
  salesWatch_ = new Watch(this, container_);
  reportsWatch_ = new Watch(this, container_);
  // The context supplies the currency for the stock sections and the fallback for sales, so a
  // change in it redraws the whole page instead of one section.
  contextWatch_->on(
      posContextProvider, [this](const auto&) { render(); }, false);
  accessWatch_->on(
      accessProvider,
      [this](const AsyncValue<std::optional<ShopAccess>>& value) {
        // Only a real change of access restarts the watches. Calling follow() on every answer
        // would let go of all held keys, and with them the reports that make going back to an
        // earlier choice quick.
        const PageAccess before = access_;
        access_ = pageAccess(value, QStringLiteral("shop.manage"));
        if (before != access_) follow();
        render();
      },
      true);
}

ReportsScreen::~ReportsScreen() = default;

// Stacks an optional hint, a note for the empty case and the table inside one panel. The returned
// struct only points at the widgets; their Qt parents own them. Titles, labels and texts stay
// empty until render() sets them.
ReportsScreen::TablePanel ReportsScreen::makeTablePanel(std::vector<SfColumn> columns,
                                                        std::function<void(const QString&)> onTap,
                                                        QList<QWidget*> actions, bool hint, QWidget* parent) {
  TablePanel out;
  auto* body = new QWidget(parent);
  auto* lines = new QVBoxLayout(body);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(8);
  if (hint) {
    // The hint is made only on request. render() tests for it on the breakdown panels but sets the
    // one of noCost_ directly, so that panel has to go on being made with a hint.
    out.hint = reportSmall(body, "reportsPanelHint");
    lines->addWidget(out.hint);
  }
  out.nothing = reportSmall(body, "reportsNothing");
  lines->addWidget(out.nothing);
  out.table = new SfTable(std::move(columns), std::move(onTap), body);
  lines->addWidget(out.table);
  out.panel = new Panel(body, {.title = QString(), .actions = std::move(actions)}, parent);
  return out;
}

// Cards are added at the end and not removed, so a card's place in agingCards_ is also the place
// of its bucket in the report. Callers hide the new card until showAge has something to put in it.
StatCard* ReportsScreen::addAgingCard() {
  auto* card = new StatCard({}, {}, std::nullopt, {}, std::nullopt, agingRow_);
  card->setObjectName(QStringLiteral("reportsAgingCard"));
  card->setFixedWidth(kAgingCardWidth);
  agingRow_->layout()->addWidget(card);
  agingRow_->layout()->setAlignment(card, Qt::AlignTop);
  agingCards_.push_back(card);
  return card;
}

// Each button is filed in csv_ under its kind; that list is how render() reaches it for text and
// icon, and how csvButton finds it again.
QPushButton* ReportsScreen::makeCsv(const api::ShopReportExport& kind, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QStringLiteral("reportsCsv"));
  button->setAutoDefault(false);
  setUiRole(button, UiRole::textButton);
  // A click handler cannot await, so the export runs as a detached task. The kind is captured by
  // value because the reference passed in may be to a local of the caller, as in the breakdown
  // loop.
  connect(button, &QPushButton::clicked, this, [this, kind] { runDetached(exportCsv(kind)); });
  csv_.emplace_back(kind, button);
  return button;
}

// Gives null when no button was made for the kind, so callers have to check.
QPushButton* ReportsScreen::csvButton(const api::ShopReportExport& kind) const {
  for (const auto& [k, button] : csv_)
    if (k == kind) return button;
  return nullptr;
}

QCoro::Task<> ReportsScreen::exportCsv(api::ShopReportExport kind) {
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  // Without file dialogs there is nowhere to save to, so the press ends before a fetch is even
  // prepared.
  if (dialogs == nullptr) co_return;
  // The days and channel of the moment of the press; the location is asked before anything is sent.
  std::function<QCoro::Task<QString>()> fetch = reportExportFetch(container_.read(posApiProvider), key_, kind);
  // The screen may be destroyed while the dialog or the request is pending; the QPointer then
  // reads as null. Everything needed from the members is taken before the await, and none is
  // touched after it.
  const QPointer<QWidget> screen(this);
  const QString name = reportExportFileName(kind);
  co_await saveCsv(screen, *dialogs, std::move(fetch), name);
}

// Takes an optional so the row lookups can pass their result straight on: a product without a
// route simply opens nothing.
void ReportsScreen::go(const std::optional<QString>& route) {
  if (route && open_) open_(*route);
}

void ReportsScreen::setKey(const SalesReportKey& key) {
  // Choosing what is already shown ends here, without another watch or redraw.
  if (key == key_) return;
  key_ = key;
  watchKey();
}

// Gives the scroll area also while access is still unknown, although render() keeps it hidden
// then.
QWidget* ReportsScreen::shownPart() const {
  if (pages_->currentWidget() == forbidden_) return forbidden_;
  return scroller_;
}

void ReportsScreen::follow() {
  salesWatch_->clear();
  // The held keys must be emptied together with the watch. If key_ stayed listed, watchKey() would
  // take it for watched and add nothing, and later sales answers would not reach the page.
  heldKeys_.clear();
  reportsWatch_->clear();
  // Without the right nothing is asked of the service.
  if (access_ == PageAccess::open) {
    // An answer shows its own section only; the texts around are already in place.
    reportsWatch_->on(
        stockReportProvider, [this](const auto&) { showStock(t(this)); }, false);
    reportsWatch_->on(
        stockAgeProvider, [this](const auto&) { showAge(t(this)); }, false);
  }
  // Called without access as well; it then adds no watch and only renders, which brings up the
  // forbidden page or hides the scroll area.
  watchKey();
}

void ReportsScreen::watchKey() {
  // Every key chosen stays watched while the page is open, so going back to one shows its
  // report without a request; leaving the page lets them all go.
  if (access_ == PageAccess::open && std::find(heldKeys_.begin(), heldKeys_.end(), key_) == heldKeys_.end()) {
    heldKeys_.push_back(key_);
    // Each watch compares its own copy of the key with the current one. If counter sales are
    // chosen, then all channels, a late answer for the counter is not drawn over the newer choice,
    // but its watch stays for a return to it.
    const SalesReportKey key = key_;
    salesWatch_->on(
        salesReportProvider(key),
        [this, key](const auto&) {
          if (key == key_) showSales(t(this));
        },
        false);
  }
  // A key that is already held gets no new watch, so this call is what brings its report to the
  // screen.
  render();
}

// Safe to repeat at any time, since it makes no widgets and only sets what they show. It stops
// early twice: forbidden access leaves just the notice, and access that is not open sets the
// labels but leaves the report sections alone.
void ReportsScreen::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  forbidden_->setTitle(strings("m.errorForbidden"));
  forbidden_->setIcon(glyphIcon(Glyph::lock, colors.brandInk));
  if (access_ == PageAccess::forbidden) {
    pages_->setCurrentWidget(forbidden_);
    return;
  }
  pages_->setCurrentWidget(scroller_);
  // Nothing while the access is not known yet.
  scroller_->setVisible(access_ == PageAccess::open);
  heading_->setTitle(strings("sf.rep.title"));
  heading_->setSubtitle(strings("sf.rep.description"));
  ledgers_->setText(buttonLabel(strings("dlg.reports.open")));
  ledgers_->setIcon(glyphIcon(Glyph::document, colors.brandInk, 18));
  channels_->setChoices({{strings("sf.rep.counter"), kChannelPos}, {strings("sf.rep.everywhere"), kChannelAll}},
                        key_.channel == api::ShopReportChannel::all ? kChannelAll : kChannelPos);
  // After a pick the picker already holds the range, so it is written to only when the key differs
  // from it.
  if (!(picker_->value() == key_.range)) picker_->setValue(key_.range);
  for (const auto& [kind, button] : csv_) {
    button->setText(buttonLabel(strings("sf.rep.csv")));
    button->setIcon(glyphIcon(Glyph::download, colors.brandInk, 18));
  }
  dayPanel_->setTitle(strings("sf.rep.byDay"));
  hourPanel_->setTitle(strings("sf.rep.byHour"));
  for (Breakdown which : kBreakdowns) {
    const BreakdownLayout shape = breakdownLayout(which);
    const TablePanel& panel = breakdowns_[static_cast<std::size_t>(which)];
    panel.panel->setTitle(strings(shape.titleKey));
    if (panel.hint != nullptr) panel.hint->setText(strings(shape.hintKey));
    panel.nothing->setText(strings("sf.rep.nothing"));
    QStringList labels{strings("sf.rep.name")};
    // This repeats the constructor's test, so the labels come out in the same number and order as
    // the columns.
    if (shape.countKey != nullptr) labels << strings(shape.countKey);
    labels << strings(shape.amountKey);
    panel.table->setColumnLabels(labels);
  }
  top_.panel->setTitle(strings("sf.rep.topProducts"));
  top_.nothing->setText(strings("sf.rep.nothing"));
  top_.table->setColumnLabels(
      {strings("sf.online.product"), strings("sf.rep.units"), strings("sf.rep.revenue"), strings("sf.rep.profit")});
  shelfTitle_->setText(strings("sf.rep.shelf"));
  reorder_.panel->setTitle(strings("sf.rep.reorder"));
  reorder_.nothing->setText(strings("sf.rep.reorderNone"));
  reorder_.table->setColumnLabels(
      {strings("sf.po.item"), strings("sf.rep.available"), strings("sf.rep.reorderAt"), strings("sf.rep.incoming")});
  notSelling_.panel->setTitle(strings("sf.rep.notSelling"));
  notSelling_.nothing->setText(strings("sf.rep.notSellingNone"));
  notSelling_.table->setColumnLabels(
      {strings("sf.po.item"), strings("sf.rep.onHand"), strings("sf.rep.lastSold"), strings("sf.rep.tiedUp")});
  agePanel_->setTitle(strings("sf.rep.age"));
  oldest_.panel->setTitle(strings("sf.rep.oldest"));
  // showAge hides this whole panel when its list is empty, so the note inside is not needed; the
  // same goes for the panel of items without a cost.
  oldest_.nothing->hide();
  oldest_.table->setColumnLabels(
      {strings("sf.po.item"), strings("sf.rep.units"), strings("sf.rep.days"), strings("sf.rep.tiedUp")});
  noCost_.panel->setTitle(strings("sf.rep.noCost"));
  noCost_.hint->setText(strings("sf.rep.noCostHint"));
  noCost_.nothing->hide();
  noCost_.table->setColumnLabels({strings("sf.po.item"), QStringLiteral("SKU"), strings("sf.rep.units")});
  // The sections read the report providers, so they wait until access is open, the same rule
  // follow() keeps for the watches.
  if (access_ != PageAccess::open) return;
  showSales(strings);
  showStock(strings);
  showAge(strings);
}

// Fills the widgets only when there is content. In the other states they keep their last figures,
// and just the state and its error are passed on.
void ReportsScreen::showSales(const PosStrings& strings) {
  const PageStateOf<api::SalesReportDto> shown = pageStateOf(container_.read(salesReportProvider(key_)));
  if (shown.state == PageState::content) {
    const api::SalesReportDto& r = *shown.value;
    // The page's currency is only the fallback here, while showStock and showAge use it directly.
    const QString currency =
        salesCurrency(r, reportPageCurrency(container_.read(posContextProvider).valueOrPrevious()));
    const std::vector<ReportCard> cards = ivrelt::salesCards(strings, r, currency);
    // The shorter list ends the loop, so a figure added to the model's cards also needs a place in
    // salesCards_ or it will not be seen.
    for (std::size_t i = 0; i < salesCards_.size() && i < cards.size(); ++i) {
      salesCards_[i]->setLabel(strings(cards[i].labelKey));
      salesCards_[i]->setValue(cards[i].value);
      salesCards_[i]->setHint(cards[i].hint);
    }
    const std::optional<QString> note = ivrelt::uncostedNote(strings, r);
    uncosted_->setVisible(note.has_value());
    uncosted_->setText(note.value_or(QString()));
    dayBars_->setBars(reportBars(r.byDay));
    hourBars_->setBars(reportBars(r.byHour));
    for (Breakdown which : kBreakdowns) {
      const TablePanel& panel = breakdowns_[static_cast<std::size_t>(which)];
      // The note and the table take turns: exactly one of them is set visible, decided by whether
      // the breakdown has points.
      const bool empty = breakdownPoints(r, which).empty();
      panel.nothing->setVisible(empty);
      panel.table->setVisible(!empty);
      panel.table->setRows(breakdownRows(strings, r, which, currency));
    }
    top_.nothing->setVisible(r.topProducts.empty());
    top_.table->setVisible(!r.topProducts.empty());
    top_.table->setRows(topProductRows(r, currency));
  }
  // A retry goes on showing its problem until the new answer or problem comes.
  salesStates_->setState(shown.state, shown.error);
}

void ReportsScreen::showStock(const PosStrings& strings) {
  const PageStateOf<api::StockReportDto> shown = pageStateOf(container_.read(stockReportProvider));
  if (shown.state == PageState::content) {
    const api::StockReportDto& r = *shown.value;
    // The currency is read again at each draw, so a context that arrives after the report corrects
    // the amounts through render().
    const QString currency = reportPageCurrency(container_.read(posContextProvider).valueOrPrevious());
    const std::vector<ReportCard> cards = ivrelt::stockCards(strings, r, currency);
    for (std::size_t i = 0; i < stockCards_.size() && i < cards.size(); ++i) {
      stockCards_[i]->setLabel(strings(cards[i].labelKey));
      stockCards_[i]->setValue(cards[i].value);
      stockCards_[i]->setHint(cards[i].hint);
    }
    reorder_.nothing->setVisible(r.reorder.empty());
    reorder_.table->setVisible(!r.reorder.empty());
    reorder_.table->setRows(reorderRows(r));
    notSelling_.nothing->setVisible(r.deadStock.empty());
    notSelling_.table->setVisible(!r.deadStock.empty());
    notSelling_.table->setRows(deadStockRows(strings, r, currency));
  }
  stockStates_->setState(shown.state, shown.error);
}

void ReportsScreen::showAge(const PosStrings& strings) {
  // Not const, because a loading state is changed below before it is passed on.
  PageStateOf<api::LotsReportDto> shown = pageStateOf(container_.read(stockAgeProvider));
  if (shown.state == PageState::content) {
    const api::LotsReportDto& r = *shown.value;
    const QString currency = reportPageCurrency(container_.read(posContextProvider).valueOrPrevious());
    ageHint_->setText(agingHint(strings, r, currency));
    const std::vector<ReportCard> cards = ivrelt::agingCards(strings, r, currency);
    // Cards are kept and relabelled; only more buckets than ever before make new ones.
    while (agingCards_.size() < cards.size()) addAgingCard()->hide();
    // Runs over the cards, not the buckets, so that spare ones get hidden. With four cards and
    // three buckets the fourth is hidden; with five buckets the loop above has first added a fifth
    // card.
    for (std::size_t i = 0; i < agingCards_.size(); ++i) {
      agingCards_[i]->setVisible(i < cards.size());
      if (i >= cards.size()) continue;
      // The bucket and the card's figures are read with one index, so agingCards must keep giving
      // one card per bucket, in the report's order. The label is built from the bucket here
      // instead of from the card's labelKey.
      agingCards_[i]->setLabel(agingBucketLabel(strings, r.aging[i].bucket));
      agingCards_[i]->setValue(cards[i].value);
      agingCards_[i]->setHint(cards[i].hint);
    }
    oldest_.panel->setVisible(!r.oldest.empty());
    oldest_.table->setRows(oldestRows(r, currency));
    noCost_.panel->setVisible(!r.uncosted.empty());
    noCost_.table->setRows(uncostedRows(r));
  }
  // A first load shows nothing here, rather than a third spinner.
  if (shown.state == PageState::loading) shown.state = PageState::blank;
  ageStates_->setState(shown.state, shown.error);
}

}  // namespace ivrelt

#include "moc_reports_screen.cpp"
