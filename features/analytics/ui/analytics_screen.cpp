/*
 * Shows one analytics tab at a time and works out, from the member's access and the chosen period,
 * which tab that is and what it loads. A click or a watched provider leads to follow(), which
 * settles tab_, hands that tab its key and the others none, and ends in render(), which draws from
 * the members. The period lives in analyticsRangeProvider: chooseRange() writes there, and the
 * screen changes when the watch reports the new value.
 */
#include "features/analytics/ui/analytics_screen.h"

#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/analytics/model/analytics_providers.h"
#include "features/analytics/ui/analytics_tabs.h"

namespace ivrelt {

namespace {

// The choice rows carry strings, so a tab or a period travels as its enum number and is cast back
// in the click handlers; the translated label plays no part.
QString analyticsTabValue(AnalyticsTab tab) { return QString::number(static_cast<int>(tab)); }
QString analyticsRangeValue(AnalyticsRange range) { return QString::number(static_cast<int>(range)); }

}  // namespace

AnalyticsScreen::AnalyticsScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("analyticsScreen"));
  // Read before the watches exist, so the first follow() works with the provider's period and not
  // the member's default.
  range_ = container_.read(analyticsRangeProvider);

  refresh_ = new QToolButton(this);
  refresh_->setObjectName(QStringLiteral("analyticsRefresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });

  parts_ = new QStackedWidget(this);
  loading_ = new QWidget(parts_);
  loading_->setObjectName(QStringLiteral("analyticsLoading"));
  auto* centre = new QVBoxLayout(loading_);
  centre->addWidget(new Spinner(loading_, 28), 0, Qt::AlignCenter);
  parts_->addWidget(loading_);
  forbidden_ = new EmptyState({}, {}, {}, parts_);
  forbidden_->setObjectName(QStringLiteral("analyticsForbidden"));
  parts_->addWidget(forbidden_);

  body_ = new QWidget(parts_);
  body_->setObjectName(QStringLiteral("analyticsBody"));
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  auto* header = new QWidget(body_);
  header->setObjectName(QStringLiteral("analyticsHeader"));
  auto* flow = new FlowRow(14, header);
  flow->setContentsMargins(0, 0, 0, 0);
  switch_ = new ChoiceRow(
      true,
      [this](const std::optional<QString>& value) {
        // An empty value is ignored, so the tab chosen before stays.
        if (value) chooseTab(static_cast<AnalyticsTab>(value->toInt()));
      },
      header);
  switch_->setObjectName(QStringLiteral("analyticsTabs"));
  flow->addWidget(switch_);
  periods_ = new ChoiceRow(
      false,
      [this](const std::optional<QString>& value) {
        if (value) chooseRange(static_cast<AnalyticsRange>(value->toInt()));
      },
      header, true);
  periods_->setObjectName(QStringLiteral("analyticsPeriods"));
  flow->addWidget(periods_);
  column->addWidget(header);
  tabs_ = new QStackedWidget(body_);
  pnl_ = new PnlTab(container_, tabs_);
  orders_ = new AnalyticsOrdersTab(container_, tabs_);
  fraud_ = new FraudTab(container_, tabs_);
  tabs_->addWidget(pnl_);
  tabs_->addWidget(orders_);
  tabs_->addWidget(fraud_);
  column->addWidget(tabs_);
  column->addStretch(1);
  parts_->addWidget(body_);

  frame_ = new PageFrame({}, parts_, {.subtitle = QString(), .actions = {refresh_}, .scroll = true}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  // The watches come last because both callbacks run follow(), which uses the tabs, the pages and
  // the frame made above.
  watch_ = new Watch(this, container_);
  watch_->on(
      analyticsRangeProvider,
      [this](const AnalyticsRange& range) {
        range_ = range;
        follow();
      },
      false);
  watch_->on(
      accessProvider,
      [this](const AsyncValue<std::optional<ShopAccess>>& value) {
        const std::optional<ShopAccess>* access = value.valueOrPrevious();
        // Two layers can be empty, the pointer and the optional behind it. Either one leaves
        // accessKnown_ false and access_ empty, so render() shows the spinner and not the lock.
        accessKnown_ = access != nullptr && access->has_value();
        access_ = accessKnown_ ? **access : std::optional<ShopAccess>();
        follow();
      },
      true);
}

void AnalyticsScreen::chooseTab(AnalyticsTab tab) {
  // chosen_ is the wish and tab_ the result: follow() passes the wish to shownTab() together with
  // the tabs now allowed, so the wish itself is kept when the access changes.
  chosen_ = tab;
  follow();
}

void AnalyticsScreen::chooseRange(AnalyticsRange range) { container_.notifier(analyticsRangeProvider).set(range); }

void AnalyticsScreen::refresh() {
  if (!tab_) return;
  // The keys must equal those follow() gave the tab, or the invalidation would miss the figures on
  // screen. The orders tab has two providers to renew.
  switch (*tab_) {
    case AnalyticsTab::pnl:
      container_.invalidate(pnlProvider(range_));
      break;
    case AnalyticsTab::orders:
      container_.invalidate(orderStatsProvider(range_));
      container_.invalidate(orderSourcesProvider(range_));
      break;
    case AnalyticsTab::fraud:
      // Uses the stored count, as working it out again from the clock could give another key: with
      // 9 on screen and 10 computed now, the figures for 9 would stay.
      container_.invalidate(fraudReportProvider(fraudCount_));
      break;
  }
}

QWidget* AnalyticsScreen::shownPart() const { return parts_->currentWidget(); }

void AnalyticsScreen::follow() {
  const std::vector<AnalyticsTab> allowed = allowedTabs(access_);
  // An empty tab_ can mean that the access is unknown or that no tab is allowed; render() tells
  // the two apart by accessKnown_.
  tab_ = accessKnown_ ? shownTab(allowed, chosen_) : std::nullopt;
  // Only the tab shown watches its figures; the others' are dropped.
  pnl_->follow(tab_ == AnalyticsTab::pnl ? std::optional(range_) : std::nullopt);
  orders_->follow(tab_ == AnalyticsTab::orders ? std::optional(range_) : std::nullopt);
  // Stored before the tab is pointed at it, so that refresh() later finds the same key.
  if (tab_ == AnalyticsTab::fraud) fraudCount_ = analyticsDays(range_, container_.read(clockProvider)());
  fraud_->follow(tab_ == AnalyticsTab::fraud ? std::optional(fraudCount_) : std::nullopt);
  render();
}

void AnalyticsScreen::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  frame_->setTitle(strings("m.reportsTitle"));
  frame_->setSubtitle(strings("m.analyticsSubtitle"));
  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.inkMuted, 18));
  setPlainTip(refresh_, strings("desk.refresh"));
  forbidden_->setTitle(strings("m.errorForbidden"));
  forbidden_->setIcon(glyphIcon(Glyph::lock, colors.brandInk));
  // Tested before tab_, which is empty in this case too; the other way round the lock would show
  // while the access loads.
  if (!accessKnown_) {
    parts_->setCurrentWidget(loading_);
    return;
  }
  if (!tab_) {
    parts_->setCurrentWidget(forbidden_);
    return;
  }
  parts_->setCurrentWidget(body_);
  const std::vector<AnalyticsTab> allowed = allowedTabs(access_);
  std::vector<Choice> tabChoices;
  for (AnalyticsTab tab : allowed) tabChoices.push_back({strings(analyticsTabKey(tab)), analyticsTabValue(tab)});
  switch_->setChoices(tabChoices, analyticsTabValue(*tab_));
  // A single allowed tab leaves nothing to switch between, so the row is hidden.
  switch_->setVisible(allowed.size() >= 2);
  std::vector<Choice> rangeChoices;
  for (AnalyticsRange range : kAnalyticsRanges)
    rangeChoices.push_back({strings(analyticsRangeKey(range)), analyticsRangeValue(range)});
  periods_->setChoices(rangeChoices, analyticsRangeValue(range_));
  // The casts give the three tab classes the common pointer type the conditional needs.
  QWidget* current = *tab_ == AnalyticsTab::pnl      ? static_cast<QWidget*>(pnl_)
                     : *tab_ == AnalyticsTab::orders ? static_cast<QWidget*>(orders_)
                                                     : static_cast<QWidget*>(fraud_);
  // The page is as tall as the tab shown, not as the tallest of the three.
  for (QWidget* each : {static_cast<QWidget*>(pnl_), static_cast<QWidget*>(orders_), static_cast<QWidget*>(fraud_)}) {
    // A stacked layout asks for the largest of its pages, and an Ignored policy makes a page count
    // as 0. With heights of 900, 400 and 600 and the second shown, the stack asks for 400.
    const QSizePolicy::Policy policy = each == current ? QSizePolicy::Preferred : QSizePolicy::Ignored;
    each->setSizePolicy(policy, policy);
  }
  tabs_->setCurrentWidget(current);
}

}  // namespace ivrelt

#include "moc_analytics_screen.cpp"
