/*
 * Shows one page of a stack for the state todayShows() returns: blank, forbidden, spinner, error
 * or the figures. The constructor builds the widgets once with empty texts, and render() fills
 * them from the strings, theme and data of the moment. A change of the counter context runs
 * follow(), which starts or stops the summary watch and the reload timer; a change of the summary
 * runs render(). The timer and the error page's retry both go through reload(), which invalidates
 * the provider, and the new result comes back through the watch.
 */
#include "features/today/ui/today_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "app/nav/nav_icons.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/charts/bar_chart.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/theme.h"
#include "core/ui/wrap_grid.h"
#include "features/pos/public/pos_context_controller.h"

namespace ivrelt {

namespace {

constexpr std::chrono::seconds kReloadEvery{60};

// Five cards in a row on a wide page, else three and two, else two per row.
int todayCardColumns(int width) {
  if (width >= 1000) return 5;
  if (width >= 640) return 3;
  return 2;
}

}  // namespace

TodayScreen::TodayScreen(ProviderContainer& container, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)) {
  setObjectName(QStringLiteral("todayScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  outer->addWidget(stack_);

  blank_ = new QWidget(stack_);
  stack_->addWidget(blank_);
  // The empty title and black icon are placeholders: render() sets both, as they depend on
  // language and theme.
  forbidden_ = new EmptyState({}, navIcon(NavIcon::security, Qt::black), {}, stack_);
  stack_->addWidget(forbidden_);
  spinnerPage_ = new QWidget(stack_);
  auto* spinnerBox = new QVBoxLayout(spinnerPage_);
  spinnerBox->addWidget(new Spinner(spinnerPage_, 28), 0, Qt::AlignCenter);
  stack_->addWidget(spinnerPage_);
  error_ = new ErrorState(
      nullptr, [this] { reload(); }, stack_);
  stack_->addWidget(error_);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  cards_ = new WrapGrid(todayCardColumns, 14, body);
  // One widget for each of the five cards of todayView(); render() refills them and never rebuilds
  // them.
  for (int i = 0; i < 5; ++i) {
    auto* card = new StatCard({}, {});
    cardWidgets_.push_back(card);
    cards_->addWidget(card);
  }
  column->addWidget(cards_);

  empty_ = new EmptyState({}, navIcon(NavIcon::analytics, Qt::black));
  emptyCard_ = new Panel(empty_, {}, body);
  column->addWidget(emptyCard_);

  details_ = new QWidget(body);
  auto* detailColumn = new QVBoxLayout(details_);
  detailColumn->setContentsMargins(0, 0, 0, 0);
  detailColumn->setSpacing(16);
  hours_ = new BarChart({}, 180);
  hoursPanel_ = new Panel(hours_, {.title = QString()}, details_);
  detailColumn->addWidget(hoursPanel_);
  auto* pair = new QHBoxLayout;
  pair->setSpacing(16);
  tenders_ = new ShareBarList;
  tendersPanel_ = new Panel(tenders_, {.title = QString()}, details_);
  pair->addWidget(tendersPanel_, 1);
  top_ = new ShareBarList;
  topPanel_ = new Panel(top_, {.title = QString()}, details_);
  pair->addWidget(topPanel_, 1);
  detailColumn->addLayout(pair);
  column->addWidget(details_);

  sell_ = new QPushButton;
  sell_->setObjectName(QStringLiteral("todaySell"));
  setUiRole(sell_, UiRole::filledButton);
  connect(sell_, &QPushButton::clicked, this, [this] {
    // An empty std::function throws when called, so a screen built without a route opener ignores
    // the click.
    if (open_) open_(QStringLiteral("/pos/sell"));
  });
  page_ = new PageFrame({}, body, {.subtitle = QString(), .actions = {sell_}, .scroll = true}, stack_);
  stack_->addWidget(page_);

  contextWatch_ = new Watch(this, container_);
  summaryWatch_ = new Watch(this, container_);
  // Comes last: follow() uses summaryWatch_ and ends in render(), which needs the pages built
  // above.
  contextWatch_->on(posContextProvider, [this](const AsyncValue<PosContext>&) { follow(); });
}

void TodayScreen::follow() {
  // With no summary given, todayShows() answers loading exactly when a context is there and grants
  // shop.manage, so it serves here as the permission check.
  const TodayShows before = todayShows(container_.read(posContextProvider), nullptr);
  const bool allowed = before == TodayShows::loading;
  if (allowed && !loading_) {
    // Set before the watch starts, since render() reads the summary only while this is true.
    loading_ = true;
    summaryWatch_->on(todaySummaryProvider, [this](const AsyncValue<TodaySummary>&) { render(); });
    timer_ = new RepeatingTimer(this, container_.read(screenSchedulerProvider), kReloadEvery, [this] { reload(); });
  } else if (!allowed && loading_) {
    // Cleared first, so that render() and reload() leave the summary alone from here on.
    loading_ = false;
    summaryWatch_->clear();
    delete timer_;
    timer_ = nullptr;
  }
  render();
}

void TodayScreen::reload() {
  if (loading_) container_.invalidate(todaySummaryProvider);
}

void TodayScreen::render() {
  const PosStrings strings = t(this);
  const AsyncValue<PosContext>& context = container_.read(posContextProvider);
  // Null unless follow() is watching, so rendering for a member without the permission does not
  // start a load.
  const AsyncValue<TodaySummary>* summary = loading_ ? &container_.read(todaySummaryProvider) : nullptr;
  shows_ = todayShows(context, summary);
  const AppColors& colors = themeColorsOrLight();
  // The states that return early leave view_ and the figure widgets with their last content.
  switch (shows_) {
    case TodayShows::nothing:
      stack_->setCurrentWidget(blank_);
      return;
    case TodayShows::forbidden:
      forbidden_->setTitle(strings("desk.error.forbidden"));
      forbidden_->setIcon(navIcon(NavIcon::security, colors.brandInk));
      stack_->setCurrentWidget(forbidden_);
      return;
    case TodayShows::loading:
      stack_->setCurrentWidget(spinnerPage_);
      return;
    case TodayShows::failed:
      error_->setError(summary->error());
      stack_->setCurrentWidget(error_);
      return;
    case TodayShows::figures:
      break;
  }

  // The figures state is reached only with a context and a summary value, so neither pointer is
  // null here.
  const PosContext& pos = *context.valueOrPrevious();
  view_ = todayView(strings, *summary->valueOrPrevious(), pos.store.currency);
  page_->setTitle(strings("today.title", {{QStringLiteral("shop"), pos.store.name}}));
  page_->setSubtitle(strings("today.live"));
  sell_->setText(buttonLabel(strings("today.sell")));
  sell_->setIcon(navIcon(NavIcon::sell, colors.onBrand));

  for (std::size_t i = 0; i < cardWidgets_.size() && i < view_->cards.size(); ++i) {
    const TodayCard& card = view_->cards[i];
    StatCard* widget = cardWidgets_[i];
    widget->setLabel(card.label);
    widget->setValue(card.value);
    widget->setHint(card.hint);
    if (card.route && open_) {
      // The route is copied into the handler, because the next render() replaces view_ and the
      // card with it.
      widget->setOnTap([open = open_, route = *card.route] { open(route); });
    } else {
      // Clears a handler left by an earlier render() of the same widget.
      widget->setOnTap({});
    }
  }
  cards_->relayout();

  empty_->setTitle(strings("today.empty"));
  empty_->setIcon(navIcon(NavIcon::analytics, colors.brandInk));
  // Exactly one of the two is shown; without sales the chart and lists below get empty data.
  emptyCard_->setVisible(view_->noSales);
  details_->setVisible(!view_->noSales);
  hoursPanel_->setTitle(strings("today.hours"));
  hours_->setBars(view_->hours);
  tendersPanel_->setTitle(strings("today.tenders"));
  tenders_->setBars(view_->tenders);
  topPanel_->setTitle(strings("today.top"));
  top_->setBars(view_->bestSellers);
  stack_->setCurrentWidget(page_);
}

}  // namespace ivrelt

#include "moc_today_screen.cpp"
