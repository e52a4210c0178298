/*
 * Fills three tabs from provider answers. Each constructor builds its widgets once under a body
 * column, wraps that column in a PageStates, then makes the watch and calls render(). follow()
 * stores the key, swaps the watches and shows the current state at once; later changes arrive
 * through the watch callbacks. The show methods ignore the callback's value and read the provider
 * again under the stored key. render() sets the texts that depend on language and theme, then runs
 * the show methods again if a key is set, because the figures carry translated text too.
 */
#include "features/analytics/ui/analytics_tabs.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/state/watch.h"
#include "core/ui/charts/bar_chart.h"
#include "core/ui/charts/line_chart.h"
#include "core/ui/charts/status_donut.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/analytics/model/analytics_providers.h"
#include "features/analytics/ui/analytics_parts.h"

namespace ivrelt {

namespace {

constexpr int kRevenueChartHeight = 260;

// Returns the new box and hands its layout back through `lines`, which is written unconditionally
// and so must not be null. The margins are zero, so only the gap between cards is added here.
QWidget* tabColumn(QWidget* parent, QVBoxLayout** lines) {
  auto* box = new QWidget(parent);
  *lines = new QVBoxLayout(box);
  (*lines)->setContentsMargins(0, 0, 0, 0);
  (*lines)->setSpacing(kCardGap);
  return box;
}

// Style and colour are passed as pointers to theme members, so the label names a theme slot, not a
// fixed value. `name` is read as Latin-1, so keep it plain ASCII.
QLabel* tabSmall(QWidget* parent, const char* name) {
  QLabel* label = plainTextLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  setTextStyle(label, &TextTheme::bodySmall);
  setInk(label, &AppColors::inkMuted);
  return label;
}

// A panel with its title and, when given, a legend at the right of its header.
Panel* titledPanel(QWidget* child, QWidget* parent, const char* name, QWidget* legend = nullptr) {
  // The title starts empty because the constructors have no translated text yet; render() sets it,
  // and can set it again later.
  PanelOptions options{.title = QString()};
  if (legend != nullptr) options.actions = {legend};
  auto* panel = new Panel(child, std::move(options), parent);
  panel->setObjectName(QString::fromLatin1(name));
  return panel;
}

}  // namespace

// ---- orders

AnalyticsOrdersTab::AnalyticsOrdersTab(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("ordersTab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QVBoxLayout* lines = nullptr;
  QWidget* body = tabColumn(this, &lines);
  cards_ = new CardRow(6, 6, body);
  lines->addWidget(cards_);
  currencies_ = tabSmall(body, "ordersCurrencies");
  lines->addWidget(currencies_);
  // The chart starts without points, and "BDT" holds only until showStats() passes the currency of
  // the answer.
  revenue_ = new RevenueChart({}, QStringLiteral("BDT"), kRevenueChartHeight, body);
  revenuePanel_ = titledPanel(revenue_, body, "ordersRevenuePanel");
  donut_ = new StatusDonut({}, {}, body);
  statusPanel_ = titledPanel(donut_, body, "ordersStatusPanel");
  pair_ = new AnalyticsPair(revenuePanel_, statusPanel_, 2, body);
  lines->addWidget(pair_);
  sources_ = new SourceList(body);
  // The sources sit in a PageStates of their own, nested in the body, so their loading or failure
  // is set apart from that of the statistics.
  sourcesStates_ = new PageStates(sources_,
                                  {.onRetry =
                                       [this] {
                                         // The range is read when retry is pressed, not when the
                                         // tab is built, so the retry concerns the range followed
                                         // at that moment. Only the sources are invalidated; the
                                         // statistics keep their answer.
                                         if (range_) container_.invalidate(orderSourcesProvider(*range_));
                                       }},
                                  body);
  sourcesStates_->setObjectName(QStringLiteral("ordersSourcesStates"));
  sourcesPanel_ = titledPanel(sourcesStates_, body, "ordersSourcesPanel");
  lines->addWidget(sourcesPanel_);
  lines->addStretch(1);
  states_ = new PageStates(body,
                           {.onRetry =
                                [this] {
                                  if (range_) container_.invalidate(orderStatsProvider(*range_));
                                }},
                           this);
  states_->setObjectName(QStringLiteral("ordersStates"));
  outer->addWidget(states_);
  watch_ = new Watch(this, container_);
  // Must come after the panels exist, since render() sets their titles through the raw pointers.
  // No range is set yet, so it fills in no figures.
  render();
}

void AnalyticsOrdersTab::follow(std::optional<AnalyticsRange> range) {
  // Following the same range again keeps the running watches. Two empty values compare equal as
  // well, but they fall through and just clear the watch once more.
  if (range == range_ && range) return;
  range_ = range;
  // The old watches go before the new ones are added; otherwise an answer for the former range
  // would still trigger a refill.
  watch_->clear();
  // Without a range nothing is shown anew, so the widgets keep the figures they had.
  if (!range_) return;
  const AnalyticsRange key = *range_;
  // Both are watched from the start, so the sources load beside the statistics.
  watch_->on(
      orderStatsProvider(key), [this](const auto&) { showStats(); }, false);
  watch_->on(
      orderSourcesProvider(key), [this](const auto&) { showSources(); }, false);
  // Shows what the providers hold right now, be it an answer or a load in progress, without
  // waiting for their next change.
  showStats();
  showSources();
}

void AnalyticsOrdersTab::render() {
  const PosStrings strings = t(this);
  revenuePanel_->setTitle(strings("m.revenuePerDay"));
  statusPanel_->setTitle(strings("m.ordersByStatus"));
  sourcesPanel_->setTitle(strings("desk.analytics.sources"));
  if (range_) {
    showStats();
    showSources();
  }
}

void AnalyticsOrdersTab::showStats() {
  if (!range_) return;
  // `shown` owns what the reference `s` below points into, so it has to stay alive until the
  // widgets are filled.
  const PageStateOf<api::OrderStatsDto> shown = analyticsStateOf(container_.read(orderStatsProvider(*range_)));
  // Only this state guarantees a value to dereference. In any other state the widgets are left
  // untouched, which is how earlier figures survive.
  if (shown.state == PageState::content) {
    const PosStrings strings = t(this);
    const api::OrderStatsDto& s = *shown.value;
    cards_->setCards(orderCards(strings, s));
    const std::optional<QString> line = currencyLine(strings, s);
    // With no line to show, the label is both hidden and emptied, so text from an earlier range
    // cannot come back.
    currencies_->setVisible(line.has_value());
    currencies_->setText(line.value_or(QString()));
    revenue_->setSeries(orderRevenuePoints(s), s.currency);
    donut_->setCounts(orderStatusSlices(s));
  }
  // Runs for every state and comes after the filling, so the content is up to date by the time its
  // state is set.
  states_->setState(shown.state, shown.error);
}

// Works like showStats() but reports to the inner PageStates, so either answer can arrive first
// without touching the other's state.
void AnalyticsOrdersTab::showSources() {
  if (!range_) return;
  const PageStateOf<std::vector<api::OrderSourceDto>> shown =
      analyticsStateOf(container_.read(orderSourcesProvider(*range_)));
  if (shown.state == PageState::content) sources_->setRows(sourceRows(t(this), *shown.value));
  sourcesStates_->setState(shown.state, shown.error);
}

// ---- profit and loss

PnlTab::PnlTab(ProviderContainer& container, QWidget* parent) : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("pnlTab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QVBoxLayout* lines = nullptr;
  QWidget* body = tabColumn(this, &lines);
  head_ = new CardRow(4, 4, body);
  lines->addWidget(head_);
  coverage_ = plainTextLabel(body);
  coverage_->setObjectName(QStringLiteral("pnlCoverage"));
  coverage_->setWordWrap(true);
  lines->addWidget(coverage_);
  otherCurrency_ = tabSmall(body, "pnlOtherCurrency");
  lines->addWidget(otherCurrency_);
  statement_ = new PnlStatementView(body);
  statementPanel_ = titledPanel(statement_, body, "pnlStatementPanel");
  trend_ = new LineChart(body);
  trend_->setObjectName(QStringLiteral("pnlTrend"));
  // The legend takes translation keys and pointers to theme colours instead of finished text, so
  // render() has nothing to set on it.
  auto* legend = new ChartLegend({{&AppColors::brand, "m.revenue"}, {&AppColors::good, "m.grossProfit"}}, body);
  trendPanel_ = titledPanel(trend_, body, "pnlTrendPanel", legend);
  lines->addWidget(new AnalyticsPair(statementPanel_, trendPanel_, 1, body));
  counts_ = new CardRow(6, 6, body);
  lines->addWidget(counts_);
  // The column labels are empty until render() supplies them. It passes four, in this order, so a
  // column added here needs a label there and a cell in the product rows.
  products_ = new SfTable({{QString(), 3}, {QString(), 2, true}, {QString(), 2, true}, {QString(), 2, true}}, {}, body);
  productsPanel_ = titledPanel(products_, body, "pnlProductsPanel");
  lines->addWidget(productsPanel_);
  lines->addStretch(1);
  states_ = new PageStates(body,
                           {.onRetry =
                                [this] {
                                  if (range_) container_.invalidate(pnlProvider(*range_));
                                }},
                           this);
  states_->setObjectName(QStringLiteral("pnlStates"));
  outer->addWidget(states_);
  watch_ = new Watch(this, container_);
  render();
}

void PnlTab::follow(std::optional<AnalyticsRange> range) {
  // The same rule as in the orders tab: a repeated range changes nothing, while an empty one
  // always goes on to clear the watch.
  if (range == range_ && range) return;
  range_ = range;
  watch_->clear();
  if (!range_) return;
  watch_->on(
      pnlProvider(*range_), [this](const auto&) { show(); }, false);
  show();
}

// The colours are written into the style sheet as text, so a changed theme reaches this label only
// when render() runs again.
void PnlTab::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  // Amber text on the warn tone's own background.
  coverage_->setStyleSheet(
      QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 10px 12px; }")
          .arg(colors.warn.name(), colors.warnSoft.name()));
  statementPanel_->setTitle(strings("m.statementTitle"));
  trendPanel_->setTitle(strings("desk.analytics.trend"));
  productsPanel_->setTitle(strings("m.topBySales"));
  products_->setColumnLabels({strings("desk.analytics.product"), strings("desk.analytics.units"), strings("m.netSales"),
                              strings("m.grossProfit")});
  if (range_) show();
}

void PnlTab::show() {
  if (!range_) return;
  const PageStateOf<api::ReportsOverviewDto> shown = analyticsStateOf(container_.read(pnlProvider(*range_)));
  if (shown.state == PageState::content) {
    const PosStrings strings = t(this);
    const api::ReportsOverviewDto& o = *shown.value;
    head_->setCards(pnlHeadCards(strings, o));
    // The coverage note and the other-currency line are both optional. Each label is hidden and
    // emptied when its text is absent, so nothing from the previous range lingers.
    const std::optional<QString> note = costCoverageNote(strings, o.pnl);
    coverage_->setVisible(note.has_value());
    coverage_->setText(note.value_or(QString()));
    const std::optional<QString> other = otherCurrencyLine(strings, o);
    otherCurrency_->setVisible(other.has_value());
    otherCurrency_->setText(other.value_or(QString()));
    statement_->setLines(statementLines(strings, o));
    trend_->setData(trendChart(o));
    counts_->setCards(pnlCountCards(strings, o));
    // Without products the whole panel disappears, title included. The rows are still set below,
    // which empties the table.
    productsPanel_->setVisible(!o.products.empty());
    std::vector<TableRow> rows;
    int index = 0;
    for (const QStringList& cells : productRows(o)) {
      // The first field is the row's position as text: three products give "0", "1" and "2". It is
      // unique within one filling but does not identify a product, since a new order of sales
      // moves the numbers.
      TableRow row{QString::number(index++), {}};
      for (const QString& cell : cells) row.cells.push_back(TableCell{.text = cell});
      rows.push_back(std::move(row));
    }
    products_->setRows(std::move(rows));
  }
  states_->setState(shown.state, shown.error);
}

// ---- fraud

FraudTab::FraudTab(ProviderContainer& container, QWidget* parent) : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("fraudTab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QVBoxLayout* lines = nullptr;
  QWidget* body = tabColumn(this, &lines);
  note_ = tabSmall(body, "fraudNote");
  lines->addWidget(note_);
  cards_ = new CardRow(5, 5, body);
  lines->addWidget(cards_);
  chart_ = new LineChart(body);
  chart_->setObjectName(QStringLiteral("fraudChart"));
  auto* legend = new ChartLegend(
      {{&AppColors::good, "m.fraudReal"}, {&AppColors::warn, "m.fraudReview"}, {&AppColors::bad, "m.fraudFraud"}},
      body);
  chartPanel_ = titledPanel(chart_, body, "fraudChartPanel", legend);
  lines->addWidget(chartPanel_);
  reasons_ = new CountList(body);
  reasonsPanel_ = titledPanel(reasons_, body, "fraudReasonsPanel");
  rules_ = new CountList(body);
  rulesPanel_ = titledPanel(rules_, body, "fraudRulesPanel");
  lines->addWidget(new AnalyticsPair(reasonsPanel_, rulesPanel_, 1, body));
  outcomes_ = new OutcomeList(body);
  outcomesPanel_ = titledPanel(outcomes_, body, "fraudOutcomesPanel");
  lines->addWidget(outcomesPanel_);
  lines->addStretch(1);
  states_ = new PageStates(body,
                           {.onRetry =
                                [this] {
                                  // Invalidates the report of the day count followed when retry is
                                  // pressed; with no count there is nothing to reload.
                                  if (count_) container_.invalidate(fraudReportProvider(*count_));
                                }},
                           this);
  states_->setObjectName(QStringLiteral("fraudStates"));
  outer->addWidget(states_);
  watch_ = new Watch(this, container_);
  render();
}

void FraudTab::follow(std::optional<int> count) {
  // The test is for presence, not for value, so a count of 0 would be followed like any other. A
  // repeated count keeps its watch.
  if (count == count_ && count) return;
  count_ = count;
  watch_->clear();
  if (!count_) return;
  watch_->on(
      fraudReportProvider(*count_), [this](const auto&) { show(); }, false);
  show();
}

void FraudTab::render() {
  const PosStrings strings = t(this);
  chartPanel_->setTitle(strings("m.fraudReport"));
  reasonsPanel_->setTitle(strings("m.fraudReasons"));
  rulesPanel_->setTitle(strings("m.rulesThatFired"));
  outcomesPanel_->setTitle(strings("m.fraudOutcomes"));
  if (count_) show();
}

// Reads the report for the current count and refills all widgets in one go; the state is set last,
// whether or not there was content.
void FraudTab::show() {
  if (!count_) return;
  const PageStateOf<api::FraudAnalyticsDto> shown = analyticsStateOf(container_.read(fraudReportProvider(*count_)));
  if (shown.state == PageState::content) {
    const PosStrings strings = t(this);
    const api::FraudAnalyticsDto& r = *shown.value;
    // The note states the days that fraudShownDays() derives from the count, not the raw count, so
    // go through that function wherever the period is told.
    note_->setText(fraudNote(strings, fraudShownDays(*count_)));
    cards_->setCards(fraudCards(strings, r));
    // The chart and outcomes panels vanish when they have no data, whereas the reasons and rules
    // panels stay visible even with empty lists.
    chartPanel_->setVisible(!r.series.empty());
    chart_->setData(fraudChart(r));
    reasons_->setRows(reasonRows(strings, r));
    rules_->setRows(ruleRows(strings, r));
    outcomesPanel_->setVisible(!r.outcomes.empty());
    outcomes_->setRows(outcomeRows(strings, r));
  }
  states_->setState(shown.state, shown.error);
}

}  // namespace ivrelt

#include "moc_analytics_tabs.cpp"
