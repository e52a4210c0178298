/*
 * Builds a dashboard page once and then redraws it from providers. Changes of session, access or
 * dashboard data lead to render(), as does a 30-second timer. A period button writes to
 * homePeriodProvider, whose watch calls followPeriod(), which moves the data subscription to that
 * period's provider. Reloading only invalidates this provider, and the new value is picked up by
 * the same watch. render() reads the current values afresh and shows one of three stacked pages:
 * spinner, error or body.
 */
#include "features/home/ui/home_screen.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

#include "core/access/shop_access.h"
#include "core/format/relative_time.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/theme.h"
#include "features/home/model/home_live.h"
#include "features/home/model/home_period.h"
#include "features/home/ui/home_body.h"

namespace ivrelt {

namespace {

// The subtitle says how long ago the data was saved, so it ages even when no provider changes.
constexpr std::chrono::seconds kRedrawEvery{30};

struct PeriodChoice {
  int days;
  const char* key;
};
// render() pairs this array with periodButtons_ by index, so there must be one button per entry,
// created in this order.
constexpr PeriodChoice kPeriodChoices[] = {
    {1, "m.periodToday"}, {7, "m.period7"}, {30, "m.period30"}, {90, "m.period90"}};

}  // namespace

HomeScreen::HomeScreen(ProviderContainer& container, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)) {
  setObjectName(QStringLiteral("homeScreen"));

  auto* selector = new QWidget;
  selector->setObjectName(QStringLiteral("homePeriods"));
  auto* segments = new QHBoxLayout(selector);
  segments->setContentsMargins(0, 0, 0, 0);
  segments->setSpacing(0);
  periods_ = new QButtonGroup(this);
  periods_->setExclusive(true);
  for (const PeriodChoice& choice : kPeriodChoices) {
    auto* button = new QPushButton(selector);
    button->setObjectName(QStringLiteral("homePeriod%1").arg(choice.days));
    button->setCheckable(true);
    // The day count doubles as the button's id, so idClicked delivers 7 for the seven-day button.
    // That signal follows clicks only, so setChecked() in render() does not write back to the
    // provider.
    periods_->addButton(button, choice.days);
    periodButtons_.push_back(button);
    segments->addWidget(button);
  }
  connect(periods_, &QButtonGroup::idClicked, this,
          [this](int days) { container_.notifier(homePeriodProvider).set(days); });

  auto* refreshBox = new QWidget;
  auto* refreshRow = new QHBoxLayout(refreshBox);
  refreshRow->setContentsMargins(0, 0, 0, 0);
  refresh_ = new QToolButton(refreshBox);
  refresh_->setObjectName(QStringLiteral("homeRefresh"));
  refresh_->setAutoRaise(true);
  refresh_->setIconSize(QSize(20, 20));
  connect(refresh_, &QToolButton::clicked, this, [this] { reload(); });
  refreshRow->addWidget(refresh_);
  refreshSpinner_ = new Spinner(refreshBox, 18);
  refreshRow->addWidget(refreshSpinner_);

  stack_ = new QStackedWidget;
  spinnerPage_ = new QWidget(stack_);
  auto* spinnerBox = new QVBoxLayout(spinnerPage_);
  spinnerBox->setContentsMargins(0, 80, 0, 80);
  spinnerBox->addWidget(new Spinner(spinnerPage_, 28), 0, Qt::AlignCenter);
  stack_->addWidget(spinnerPage_);
  error_ = new ErrorState(
      nullptr, [this] { reload(); }, stack_);
  stack_->addWidget(error_);
  body_ = new HomeBody(
      open_, [this] { reload(); }, stack_);
  stack_->addWidget(body_);

  page_ =
      new PageFrame({}, stack_, {.subtitle = std::nullopt, .actions = {selector, refreshBox}, .scroll = true}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(page_);

  live_ = std::make_unique<HomeLiveReload>(container_);
  redraw_ = new RepeatingTimer(this, container_.read(screenSchedulerProvider), kRedrawEvery, [this] { render(); });
  watch_ = new Watch(this, container_);
  // Kept apart from watch_ so that followPeriod() can clear it without losing the session, access
  // and period subscriptions.
  homeWatch_ = new Watch(this, container_);
  // These callbacks lead to render(), which uses the widget pointers without checks, so
  // subscribing has to wait until the widgets exist.
  watch_->on(
      sessionProvider, [this](const SessionState&) { render(); }, false);
  watch_->on(
      accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { render(); }, false);
  watch_->on(homePeriodProvider, [this](int days) { followPeriod(days); });
}

// Defined here because the header only forward-declares HomeLiveReload, and unique_ptr needs the
// complete type to delete it.
HomeScreen::~HomeScreen() = default;

void HomeScreen::followPeriod(int days) {
  if (days == period_) return;
  // Set before subscribing, because the callback's render() reads the provider of period_.
  period_ = days;
  homeWatch_->clear();
  homeWatch_->on(homeProvider(days), [this](const AsyncValue<HomeValue>&) { render(); });
}

void HomeScreen::reload() {
  if (period_ != 0) container_.invalidate(homeProvider(period_));
}

void HomeScreen::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  page_->setTitle(strings("desk.nav.dashboard"));
  for (std::size_t i = 0; i < periodButtons_.size(); ++i) {
    QPushButton* button = periodButtons_[i];
    const bool selected = kPeriodChoices[i].days == period_;
    button->setText(buttonLabel(strings(kPeriodChoices[i].key)));
    // In an exclusive group the checked button ignores setChecked(false) and gives way once
    // another is checked. Going from 7 to 30 days, the second button stays checked until the loop
    // reaches the third.
    button->setChecked(selected);
    setUiRole(button, selected ? UiRole::filledButton : UiRole::outlinedButton);
  }
  refresh_->setToolTip(strings("desk.refresh"));
  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.inkSoft, 20));
  // No period is followed yet: the texts and buttons are up to date, but there is no provider to
  // read.
  if (period_ == 0) return;

  view_ = homeViewState(container_.read(homeProvider(period_)), lastShown_);
  refresh_->setVisible(!view_.busy);
  refreshSpinner_->setVisible(view_.busy);
  if (view_.shown) {
    lastShown_ = view_.shown;
    page_->setSubtitle(strings("m.updatedAgo", {{QStringLiteral("ago"), relativeTime(strings, view_.shown->savedAt)}}));
    HomeBodyInput input;
    input.dashboard = view_.shown->value;
    input.stale = view_.stale;
    input.twoStepOff = twoStepOff(container_.read(sessionProvider));
    const AsyncValue<std::optional<ShopAccess>>& access = container_.read(accessProvider);
    // With neither a current nor an earlier access value, input.access keeps its default.
    if (const std::optional<ShopAccess>* value = access.valueOrPrevious()) input.access = *value;
    body_->setInput(std::move(input));
    stack_->setCurrentWidget(body_);
    return;
  }
  // Nothing is shown now, so the age of an earlier value must not stay in the subtitle.
  page_->setSubtitle(std::nullopt);
  if (view_.error) {
    error_->setError(view_.error);
    stack_->setCurrentWidget(error_);
  } else {
    stack_->setCurrentWidget(spinnerPage_);
  }
}

}  // namespace ivrelt

#include "moc_home_screen.cpp"
