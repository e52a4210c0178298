/*
 * Draws the ledger reports page: four figure cards, a choice of views, the filters that suit the
 * view, and one table per view. Cards, chips, period, search, owing filter and pager each work out
 * a next state and pass it to set(), which stores it and calls follow(). That method watches the
 * providers for the new keys and then calls render(), which sets the texts and ends in
 * showReport(). A provider's answer goes straight to showReport(). The keys built in follow(),
 * retry() and showReport() have to agree, or the screen would read or refresh something it does
 * not watch.
 */
#include "features/ledgers/ui/ledger_reports_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

#include "app/nav/nav_icons.h"
#include "core/list/shop_floor_providers.h"
#include "core/state/watch.h"
#include "core/ui/data_table.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/ledgers/public/ledger_widgets.h"
#include "features/pos/public/pos_context_controller.h"

namespace ivrelt {

namespace {

constexpr int kReportRowHeight = 48;
constexpr int kKpiWidth = 240;
// Used both as the chip's value and as the selected value in showReport(). The two have to match
// for the chip to show as pressed.
const QString kOwingValue = QStringLiteral("owing");

// The style is a pointer to a TextTheme member, so callers name a style without having a theme at
// hand. With muted false the ink is left as setTextStyle() leaves it.
QLabel* reportNote(QWidget* parent, TextStyle TextTheme::*style, bool muted) {
  QLabel* label = plainTextLabel(parent);
  label->setWordWrap(true);
  setTextStyle(label, style);
  if (muted) setInk(label, &AppColors::inkMuted);
  return label;
}

// The ink is read when the icon is made, so showReport() makes a new icon each time it shows the
// empty state. Cash leaves the switch for the last return. With no default label, a compiler can
// warn about a view that is added but not handled, and the function still returns on every path.
QIcon reportEmptyIcon(LedgerReportView view) {
  const QColor ink = themeColorsOrLight().brandInk;
  switch (view) {
    case LedgerReportView::customers:
      return glyphIcon(Glyph::people, ink);
    case LedgerReportView::suppliers:
      return navIcon(NavIcon::suppliers, ink, 24);
    case LedgerReportView::agingCustomers:
    case LedgerReportView::agingSuppliers:
      return glyphIcon(Glyph::checkCircleFilled, ink);
    case LedgerReportView::cash:
      break;
  }
  return navIcon(NavIcon::payments, ink, 24);
}

// Both aging views share one column builder and differ only in the kind they pass. Cash falls out
// to the last return, as in reportEmptyIcon().
std::vector<ColumnSpec> reportColumns(LedgerReportView view) {
  switch (view) {
    case LedgerReportView::customers:
      return customersReportColumns();
    case LedgerReportView::suppliers:
      return suppliersReportColumns();
    case LedgerReportView::agingCustomers:
      return agingReportColumns(api::LedgerAgingKind::customers);
    case LedgerReportView::agingSuppliers:
      return agingReportColumns(api::LedgerAgingKind::suppliers);
    case LedgerReportView::cash:
      break;
  }
  return cashDayColumns();
}

}  // namespace

// The order matters: today_ comes before state_, both come before the widgets that are built from
// them, and the first follow() comes last because it renders into all of those widgets. Texts are
// left empty here, since render() fills them in the current language.
LedgerReportsScreen::LedgerReportsScreen(ProviderContainer& container, Open open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)) {
  setObjectName(QStringLiteral("ledgerReportsScreen"));
  // Kept as a function and called at each use, so no date is stored at construction. The picker
  // gets the function too.
  today_ = container_.read(shopTodayProvider);
  state_ = initialLedgerReports(today_());

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroller_ = new QScrollArea(this);
  scroller_->setObjectName(QStringLiteral("ledgerReportsScroller"));
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidgetResizable(true);
  outer->addWidget(scroller_);
  // Made inside the screen from the start, so every piece finds the screen's language at once;
  // the scroll area takes it over at the end.
  page_ = new QWidget(this);
  page_->setObjectName(QStringLiteral("ledgerReportsPage"));
  auto* column = new QVBoxLayout(page_);
  column->setContentsMargins(24, 16, 24, 24);
  column->setSpacing(14);

  heading_ = new SfHeading(
      {}, QString(), {},
      [this] {
        // A screen built without an open callback is allowed: the heading's action then does
        // nothing, and rowOpened() makes the same check.
        if (open_) open_(QStringLiteral("/shop/reports"));
      },
      page_);
  column->addWidget(heading_);

  auto* kpis = new QWidget(page_);
  kpis->setObjectName(QStringLiteral("ledgerReportsKpis"));
  // One line of four, as tall as the tallest: a hint may take two lines.
  auto* kpiRow = new QHBoxLayout(kpis);
  kpiRow->setContentsMargins(0, 0, 0, 0);
  kpiRow->setSpacing(14);
  // Position ties a card to its figure: cards_[i] opens opens[i] and shows kpis[i] in
  // showReport(). The third and fourth cards both lead to the cash view. Reordering one list means
  // reordering the other, and cards_ may not grow past the four entries here.
  const LedgerReportView opens[4] = {LedgerReportView::agingCustomers, LedgerReportView::agingSuppliers,
                                     LedgerReportView::cash, LedgerReportView::cash};
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    const LedgerReportView view = opens[i];
    // The view is captured by value, because the opens array is gone once the constructor returns.
    // state_ is reached through this, so a press works from the state of that moment.
    cards_[i] = new StatCard(
        {}, {}, std::nullopt, [this, view] { set(withReportCard(state_, view)); }, std::nullopt, kpis);
    cards_[i]->setObjectName(QStringLiteral("ledgerReportsKpi"));
    cards_[i]->setFixedWidth(kKpiWidth);
    kpiRow->addWidget(cards_[i]);
  }
  kpiRow->addStretch(1);
  column->addWidget(kpis);

  views_ = new ChoiceRow(
      false,
      [this](const std::optional<QString>& value) {
        // A cleared choice, or a value that names no view, leaves the state alone, so the screen
        // keeps showing a view.
        if (!value) return;
        if (const std::optional<LedgerReportView> view = ledgerReportViewOf(*value)) {
          set(withReportViewChip(state_, *view));
        }
      },
      page_, true);
  views_->setObjectName(QStringLiteral("ledgerReportsViews"));
  column->addWidget(views_);

  auto* controls = new QWidget(page_);
  controls->setObjectName(QStringLiteral("ledgerReportsControls"));
  auto* flow = new FlowRow(10);
  controls->setLayout(flow);
  picker_ = new LedgerPeriodPicker(
      state_.period, [this](const LedgerPeriod& period) { set(withReportPeriod(state_, period)); }, true, today_,
      controls);
  search_ = new SfSearch(
      container_.read(screenSchedulerProvider), [this](const QString& text) { set(withReportSearch(state_, text)); },
      300, controls);
  search_->setObjectName(QStringLiteral("ledgerReportsSearch"));
  search_->setClearButtonEnabled(true);
  // The value passed in is ignored and each press flips the flag: with owing false, a press stores
  // true, and showReport() then marks the chip as selected. The chip follows the state, not the
  // other way round.
  owing_ = new ChoiceRow(
      false, [this](const std::optional<QString>&) { set(withReportOwing(state_, !state_.owing)); }, controls);
  owing_->setObjectName(QStringLiteral("ledgerReportsOwing"));
  // Only the starting file. showReport() hands the buttons a new path, query and name on each
  // pass, so the download matches the filters on screen.
  const LedgerReportFile file = ledgerReportFile(state_, today_());
  files_ = new LedgerFileButtons(container_, file.path, file.query, file.fileName, controls);
  flow->addWidget(picker_);
  flow->addWidget(search_);
  flow->addWidget(owing_);
  flow->addWidget(files_);
  column->addWidget(controls);

  auto* card = new QFrame(page_);
  card->setObjectName(QStringLiteral("ledgerReportsCard"));
  setUiRole(card, UiRole::card);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(16, 16, 16, 16);
  cardColumn->setSpacing(6);
  // The aging views explain themselves also while empty, loading or failed.
  agingTitle_ = reportNote(card, &TextTheme::titleSmall, false);
  agingBody_ = reportNote(card, &TextTheme::bodySmall, true);
  cardColumn->addWidget(agingTitle_);
  cardColumn->addWidget(agingBody_);

  // This widget is what PageStates gets as its content. The aging notes are put on the card
  // instead, which keeps them out of that switching.
  auto* content = new QWidget(card);
  auto* lines = new QVBoxLayout(content);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(6);
  yearNote_ = reportNote(content, &TextTheme::bodySmall, true);
  yearNote_->setObjectName(QStringLiteral("ledgerReportsYearNote"));
  cashTitle_ = reportNote(content, &TextTheme::titleSmall, false);
  cashBody_ = reportNote(content, &TextTheme::bodySmall, true);
  lines->addWidget(yearNote_);
  lines->addWidget(cashTitle_);
  lines->addWidget(cashBody_);
  for (LedgerReportView view : kLedgerReportViews) {
    // The enum's number is the index, and showReport() finds the table by the same conversion. The
    // views must therefore number from zero without gaps, and each slot must be filled here, since
    // render() walks the whole of models_.
    const auto i = static_cast<std::size_t>(view);
    models_[i] = new TableModel(reportColumns(view), this);
    DataTableOptions options{.fitRows = true, .rowHeight = kReportRowHeight};
    // Cash rows stand for days and have no page of their own, so that table gets no open handler.
    if (view != LedgerReportView::cash) options.onOpen = [this](const QString& id) { rowOpened(id); };
    tables_[i] = new DataTable(models_[i], options, content);
    tables_[i]->setObjectName(QStringLiteral("ledgerReportsTable"));
    lines->addWidget(tables_[i]);
  }
  methodsTitle_ = reportNote(content, &TextTheme::titleSmall, false);
  lines->addSpacing(12);
  lines->addWidget(methodsTitle_);
  methodsModel_ = new TableModel(cashMethodColumns(), this);
  methodsTable_ = new DataTable(methodsModel_, {.fitRows = true, .rowHeight = 40}, content);
  methodsTable_->setObjectName(QStringLiteral("ledgerReportsMethods"));
  lines->addWidget(methodsTable_);
  // One page of one is a placeholder until showReport() sets the real numbers from the report
  // body.
  pager_ = new Pager(
      1, 1, [this](int page) { set(withReportPage(state_, page)); }, content);
  pager_->setObjectName(QStringLiteral("ledgerReportsPager"));
  lines->addWidget(pager_, 0, Qt::AlignRight);
  lines->addStretch(1);

  // The same widget is handed to PageStates and kept in empty_, so showReport() can change its
  // title and icon to suit the view.
  empty_ = new EmptyState({}, reportEmptyIcon(state_.view), {}, card);
  states_ = new PageStates(content, {.onRetry = [this] { retry(); }, .empty = empty_}, card);
  cardColumn->addWidget(states_);
  column->addWidget(card);
  column->addStretch(1);
  scroller_->setWidget(page_);

  // Two watches with different lives: contextWatch_ stays as long as the screen, while
  // reportWatch_ is replaced on each follow(). Were the context watched through reportWatch_,
  // follow() would delete the watch whose callback is calling it. The empty reportWatch_ made here
  // gives the first follow() something to delete.
  contextWatch_ = new Watch(this, container_);
  reportWatch_ = new Watch(this, container_);
  contextWatch_->on(
      posContextProvider, [this](const AsyncValue<PosContext>&) { follow(); }, false);
  follow();
}

LedgerReportsScreen::~LedgerReportsScreen() = default;

void LedgerReportsScreen::set(const LedgerReportsState& next) {
  // An equal state stops here, with nothing watched anew or redrawn. This also ends the round trip
  // if a control reports back a value that showReport() has just given it.
  if (next == state_) return;
  state_ = next;
  follow();
}

// Falls back to BDT when the store names no currency or the context has no value. showReport()
// returns before asking in the second case, so there the fallback serves only an empty currency.
QString LedgerReportsScreen::currency() const {
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  return pos != nullptr && !pos->store.currency.isEmpty() ? pos->store.currency : QStringLiteral("BDT");
}

void LedgerReportsScreen::follow() {
  // The new keys are watched before the old ones are let go, so a key watched again (a card's,
  // a view come back to while a card holds it) keeps its value and asks nothing.
  auto* previous = reportWatch_;
  reportWatch_ = new Watch(this, container_);
  // Without a counter context no report is watched, and the render() below hides the page. When
  // the context arrives, contextWatch_ calls follow() again and the watches are set up then.
  if (container_.read(posContextProvider).valueOrPrevious() != nullptr) {
    // The value passed in is dropped, because one pass draws from several providers and
    // showReport() reads them all itself. An answer changes figures but no labels, so render() is
    // not needed.
    const auto again = [this](const auto&) { showReport(); };
    switch (state_.view) {
      case LedgerReportView::customers:
        reportWatch_->on(ledgerCustomersProvider(partySummaryKey(state_)), again, false);
        break;
      case LedgerReportView::suppliers:
        reportWatch_->on(ledgerSuppliersProvider(partySummaryKey(state_)), again, false);
        break;
      case LedgerReportView::agingCustomers:
      case LedgerReportView::agingSuppliers:
        reportWatch_->on(ledgerAgingProvider(agingKey(state_)), again, false);
        break;
      // Nothing to add for cash: its key is watched below for the cards, whatever the view.
      case LedgerReportView::cash:
        break;
    }
    // The cards stay on screen in every view, so their three sources are watched next to the
    // view's own report.
    reportWatch_->on(ledgerAgingProvider(kpiAgingKey(api::LedgerAgingKind::customers)), again, false);
    reportWatch_->on(ledgerAgingProvider(kpiAgingKey(api::LedgerAgingKind::suppliers)), again, false);
    reportWatch_->on(ledgerCashProvider(cashKey(state_, today_())), again, false);
  }
  delete previous;
  render();
}

// Drops only the report of the current view, under the key that follow() watches, so that it is
// asked for again. In the cash view that key also feeds the cards, so they are refreshed with it.
void LedgerReportsScreen::retry() {
  switch (state_.view) {
    case LedgerReportView::customers:
      container_.invalidate(ledgerCustomersProvider(partySummaryKey(state_)));
      break;
    case LedgerReportView::suppliers:
      container_.invalidate(ledgerSuppliersProvider(partySummaryKey(state_)));
      break;
    case LedgerReportView::agingCustomers:
    case LedgerReportView::agingSuppliers:
      container_.invalidate(ledgerAgingProvider(agingKey(state_)));
      break;
    case LedgerReportView::cash:
      container_.invalidate(ledgerCashProvider(cashKey(state_, today_())));
      break;
  }
}

void LedgerReportsScreen::rowOpened(const QString& id) {
  // The id means something only together with the view, since customer and supplier rows lead to
  // different places. Without a route the press does nothing.
  const std::optional<QString> route = ledgerReportRoute(state_.view, id);
  if (route && open_) open_(*route);
}

void LedgerReportsScreen::render() {
  const PosStrings strings = t(this);
  heading_->setTitle(strings("dlg.reports.title"));
  heading_->setSubtitle(strings("dlg.reports.description"));
  std::vector<Choice> views;
  // The chip's label is translated but its value is not. That value is what comes back to the
  // views_ callback, where ledgerReportViewOf() turns it into a view again.
  for (LedgerReportView view : kLedgerReportViews) {
    views.push_back({strings(ledgerReportViewKey(view)), ledgerReportViewValue(view)});
  }
  views_->setChoices(views, ledgerReportViewValue(state_.view));
  search_->setPlaceholderText(strings("dlg.search"));
  // Any view but supplier aging gets the customers' wording. That does no harm outside the aging
  // views, because showReport() hides both notes there.
  agingTitle_->setText(strings(state_.view == LedgerReportView::agingSuppliers ? "dlg.aging.suppliersTitle"
                                                                               : "dlg.aging.customersTitle"));
  agingBody_->setText(
      strings(state_.view == LedgerReportView::agingSuppliers ? "dlg.aging.suppliersBody" : "dlg.aging.customersBody"));
  yearNote_->setText(strings("dlg.cash.yearOnly"));
  cashTitle_->setText(strings("dlg.cash.byDay"));
  cashBody_->setText(strings("dlg.cash.byDayBody"));
  methodsTitle_->setText(strings("dlg.cash.byMethod"));
  for (TableModel* model : models_) model->setStrings(strings);
  methodsModel_->setStrings(strings);
  showReport();
}

// Fills the page from state_ and whatever the providers hold at this moment. It asks for nothing
// new of its own, so it can run again after each answer, in any order of arrival.
void LedgerReportsScreen::showReport() {
  // Nothing at all until the counter context is known: the shop's currency comes from it.
  const bool known = container_.read(posContextProvider).valueOrPrevious() != nullptr;
  scroller_->setVisible(known);
  if (!known) return;
  const PosStrings strings = t(this);
  const QString shopCurrency = currency();
  // Taken once, so the cash key, the controls and the file name in this pass agree on the day even
  // if it changes meanwhile.
  const QDate today = today_();

  // Each pointer is null until its report has a value, so a card can be drawn before its figures
  // arrive. A previous value is used while a report reloads, which keeps the figures from blinking
  // out.
  const LedgerKpiInput input{
      container_.read(ledgerAgingProvider(kpiAgingKey(api::LedgerAgingKind::customers))).valueOrPrevious(),
      container_.read(ledgerAgingProvider(kpiAgingKey(api::LedgerAgingKind::suppliers))).valueOrPrevious(),
      container_.read(ledgerCashProvider(cashKey(state_, today))).valueOrPrevious()};
  const std::array<LedgerKpi, 4> kpis = ledgerKpis(strings, state_, input, shopCurrency);
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    cards_[i]->setLabel(strings(kpis[i].labelKey));
    cards_[i]->setValue(kpis[i].value);
    cards_[i]->setHint(kpis[i].hint);
  }

  const LedgerReportControls controls = ledgerReportControls(state_, today);
  picker_->setVisible(controls.period);
  picker_->setAllowAllTime(controls.allowAllTime);
  // Compared first, because this runs on every answer and the picker should be touched only when
  // its period really differs. The value comes from the controls, which may take the view into
  // account, not straight from state_.
  if (picker_->value() != controls.periodValue) picker_->setValue(controls.periodValue);
  search_->setVisible(controls.search);
  owing_->setVisible(controls.owingKey != nullptr);
  // A null key means that the view has no owing filter: the row is hidden and its old choice left
  // in place. Otherwise the row has a single chip, selected or not.
  if (controls.owingKey != nullptr) {
    owing_->setChoices({{strings(controls.owingKey), kOwingValue}},
                       controls.owing ? std::optional<QString>(kOwingValue) : std::nullopt);
  }
  const LedgerReportFile file = ledgerReportFile(state_, today);
  files_->setFile(file.path, file.query, file.fileName);

  LedgerReportBody body;
  // The builders get the whole asynchronous value, not just its data, because they also decide
  // between the loading, failed, empty and content states. The rest of this method only carries
  // out what the body says.
  switch (state_.view) {
    case LedgerReportView::customers:
      body = customersReportBody(strings, state_, container_.read(ledgerCustomersProvider(partySummaryKey(state_))),
                                 shopCurrency);
      break;
    case LedgerReportView::suppliers:
      body = suppliersReportBody(strings, state_, container_.read(ledgerSuppliersProvider(partySummaryKey(state_))),
                                 shopCurrency);
      break;
    case LedgerReportView::agingCustomers:
    case LedgerReportView::agingSuppliers:
      body = agingReportBody(strings, state_, container_.read(ledgerAgingProvider(agingKey(state_))), shopCurrency);
      break;
    case LedgerReportView::cash:
      body = cashReportBody(strings, state_, container_.read(ledgerCashProvider(cashKey(state_, today))), shopCurrency);
      break;
  }
  const bool aging = state_.view == LedgerReportView::agingCustomers || state_.view == LedgerReportView::agingSuppliers;
  const bool cash = state_.view == LedgerReportView::cash;
  agingTitle_->setVisible(aging);
  agingBody_->setVisible(aging);
  if (body.state == PageState::empty) {
    empty_->setTitle(strings(body.emptyKey));
    empty_->setIcon(reportEmptyIcon(state_.view));
  }
  // Rows, notes and pager are touched only when there is content. In the other states they keep
  // what they had, and states_ decides what is seen.
  if (body.state == PageState::content) {
    const auto shown = static_cast<std::size_t>(state_.view);
    // Every table exists from the start, so a change of view only switches which one is visible.
    // Only the shown model gets rows; the others keep their last ones until their view comes back.
    for (std::size_t i = 0; i < tables_.size(); ++i) tables_[i]->setVisible(i == shown);
    models_[shown]->setRows(std::move(body.rows));
    yearNote_->setVisible(body.yearNote);
    cashTitle_->setVisible(cash);
    cashBody_->setVisible(cash);
    methodsTitle_->setVisible(cash);
    methodsTable_->setVisible(cash);
    // Method totals are part of the cash body alone, so in other views the table is hidden and its
    // model left as it was.
    if (cash) methodsModel_->setRows(std::move(body.methods));
    pager_->setPage(body.page, body.pages);
    pager_->setVisible(body.pager);
  }
  // Switched last, so the state that comes up already has its rows or its empty title and icon in
  // place.
  states_->setState(body.state, body.error);
}

}  // namespace ivrelt

#include "moc_ledger_reports_screen.cpp"
