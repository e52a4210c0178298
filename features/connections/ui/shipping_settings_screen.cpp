/*
 * Builds the couriers page from provider values. The screen watches access, the catalogue and, for
 * those who may edit, the connections; a change leads to show(), which sorts the couriers into two
 * groups and hands each card its model. A card draws itself from that model plus its own busy
 * flag, last test answer and kept failure. Its actions go through run(), or through a dialog, and
 * then call onChanged_, which makes the screen invalidate the connections, so the new state comes
 * back through the watch and not from the action's own result. The delivery charges follow the
 * store on their own.
 */
#include "features/connections/ui/shipping_settings_screen.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "core/access/shop_access.h"
#include "core/api/generated/models/store.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/action_menu.h"
#include "core/ui/attempt.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/connections/ui/courier_dialog.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr char kStoreRoute[] = "/settings/store";
constexpr int kCardGap = 14;

QLabel* pageLabel(QWidget* parent, const QString& name) {
  QLabel* label = plainTextLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

enum class CourierAction { settings, test, disconnect };

}  // namespace

// ---- the delivery charges ---------------------------------------------------------------------

RatesSummary::RatesSummary(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("ratesSummary"));
  edit_ = new QToolButton;
  edit_->setObjectName(QStringLiteral("ratesEdit"));
  edit_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  edit_->setAutoRaise(true);
  connect(edit_, &QToolButton::clicked, this,
          [this] { container_.read(routerProvider)->go(QString::fromLatin1(kStoreRoute)); });
  body_ = new QWidget;
  grid_ = new QGridLayout(body_);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setHorizontalSpacing(28);
  grid_->setVerticalSpacing(2);
  panel_ = new Panel(body_, {.title = QString(), .actions = {edit_}}, this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(panel_);
  watch_ = new Watch(this, container_);
  watch_->on(
      storeProvider, [this](const auto&) { render(); }, false);
  render();
}

// Gives what the last render with a store showed, so it is empty before the first one; caption "A"
// with value "5" becomes "A=5".
QStringList RatesSummary::figures() const {
  QStringList out;
  for (const RatesFigure& f : shown_) out << f.caption + QLatin1Char('=') + f.value;
  return out;
}

void RatesSummary::render() {
  const PosStrings s = t(this);
  panel_->setTitle(s("desk.settings.rates.title"));
  edit_->setText(s("desk.settings.shipping.editRates"));
  edit_->setIcon(glyphIcon(Glyph::noteEdit, themeColorsOrLight().brandInk));
  const api::StoreDto* store = container_.read(storeProvider).valueOrPrevious();
  setVisible(store != nullptr);
  if (store == nullptr) return;
  shown_ = ratesSummary(s, store->settings ? store->settings->json() : Json(), store->currency);
  // Labels are kept in caption and value pairs and only added: three figures need six, and the
  // third pair is made when four labels exist, so it goes to column 4 / 2 = 2. Pairs beyond the
  // current figures are hidden below, ready for a longer list.
  while (labels_.size() < static_cast<qsizetype>(shown_.size()) * 2) {
    const int index = static_cast<int>(labels_.size() / 2);
    QLabel* caption = pageLabel(body_, QStringLiteral("rateCaption"));
    caption->setWordWrap(false);
    setTextStyle(caption, &TextTheme::bodySmall);
    setInk(caption, &AppColors::inkMuted);
    QLabel* value = pageLabel(body_, QStringLiteral("rateValue"));
    value->setWordWrap(false);
    setTextStyle(value, &TextTheme::titleSmall);
    grid_->addWidget(caption, 0, index);
    grid_->addWidget(value, 1, index);
    labels_ << caption << value;
  }
  for (qsizetype i = 0; i < labels_.size(); ++i) {
    const auto figure = static_cast<size_t>(i / 2);
    const bool shown = figure < shown_.size();
    if (shown) labels_[i]->setText(i % 2 == 0 ? shown_[figure].caption : shown_[figure].value);
    labels_[i]->setVisible(shown);
  }
  grid_->setColumnStretch(static_cast<int>(labels_.size() / 2), 1);
}

// ---- a courier --------------------------------------------------------------------------------

CourierCard::CourierCard(CourierCommands commands, std::function<void()> onChanged, QWidget* parent)
    : Live<ShelfCard>(parent), commands_(std::move(commands)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("courierCard"));
  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  name_ = new ElidedLabel(QString(), this);
  name_->setObjectName(QStringLiteral("courierName"));
  setTextStyle(name_, &TextTheme::titleSmall);
  header->addWidget(name_, 1);
  // These two are the whole supply: render() fills them in order, and a third badge from
  // courierBadges() would have no widget to appear in.
  for (int i = 0; i < 2; ++i) {
    auto* badge = new StatusBadge(QString(), Tone::neutral, this);
    badge->hide();
    header->addWidget(badge);
    badges_.append(badge);
  }
  column()->addLayout(header);
  status_ = pageLabel(this, QStringLiteral("courierStatus"));
  setTextStyle(status_, &TextTheme::bodySmall);
  setInk(status_, &AppColors::inkMuted);
  column()->addWidget(status_);
  chips_ = new ChipRow(this);
  column()->addWidget(chips_);
  kept_ = new Callout(Tone::bad, this);
  kept_->setObjectName(QStringLiteral("courierKept"));
  column()->addWidget(kept_);
  callout_ = new Callout(Tone::warn, this);
  callout_->setObjectName(QStringLiteral("courierCallout"));
  column()->addWidget(callout_);

  actions_ = new QWidget(this);
  auto* row = new QHBoxLayout(actions_);
  row->setContentsMargins(0, 4, 0, 0);
  row->setSpacing(8);
  connect_ = new QPushButton(actions_);
  connect_->setObjectName(QStringLiteral("courierConnect"));
  setUiRole(connect_, UiRole::filledButton);
  connect(connect_, &QPushButton::clicked, this, [this] { runDetached(configure()); });
  row->addWidget(connect_);
  switch_ = new QCheckBox(actions_);
  switch_->setObjectName(QStringLiteral("switchToggle"));
  // clicked, not toggled: render() calls setChecked() itself, and toggled would then start a
  // booking request without a user's click.
  connect(switch_, &QCheckBox::clicked, this, [this](bool on) { runDetached(setBooking(on)); });
  row->addWidget(switch_);
  spinner_ = new Spinner(actions_, 16);
  spinner_->hide();
  row->addWidget(spinner_);
  row->addStretch(1);
  menuButton_ = new MenuButton(actions_);
  menuButton_->setObjectName(QStringLiteral("courierMenu"));
  menu_ = new ActionMenu(menuButton_);
  menuButton_->setMenu(menu_);
  menuButton_->setPopupMode(QToolButton::InstantPopup);
  row->addWidget(menuButton_);
  column()->addWidget(actions_);
  column()->addStretch(1);
  render();
}

// Asks isHidden() and not isVisible(), as the latter is also false for a shown badge while a
// parent is not on screen.
QList<StatusBadge*> CourierCard::badges() const {
  QList<StatusBadge*> out;
  for (StatusBadge* badge : badges_)
    if (!badge->isHidden()) out.append(badge);
  return out;
}

void CourierCard::set(CourierCardModel card, bool canEdit) {
  card_ = std::move(card);
  canEdit_ = canEdit;
  render();
}

void CourierCard::render() {
  const PosStrings s = t(this);
  const StringArgs name{{QStringLiteral("name"), label()}};
  const api::CourierConnectionDto* connection = card_.connection ? &*card_.connection : nullptr;
  name_->setFullText(courierCardName(card_));
  const std::vector<CardBadge> badges = courierBadges(s, card_);
  for (qsizetype i = 0; i < badges_.size(); ++i) {
    const bool shown = static_cast<size_t>(i) < badges.size();
    if (shown) {
      badges_[i]->setLabel(badges[static_cast<size_t>(i)].label);
      badges_[i]->setTone(badges[static_cast<size_t>(i)].tone);
    }
    badges_[i]->setVisible(shown);
  }
  status_->setText(courierStatusLine(s, connection));
  chips_->setTexts(courierChips(s, card_.entry));

  const std::vector<CardCallout> callouts = courierCallouts(s, card_, lastResult_, problem_);
  // The kept failure shows only with no answer of a test, and always above what follows it.
  const bool keptShown = problem_.has_value() && !lastResult_.has_value();
  // Reading front() needs courierCallouts() to give at least one entry, the failure first,
  // whenever a failure is kept without a test answer. The pointers stay good because the vector is
  // not changed below.
  const CardCallout* kept = keptShown ? &callouts.front() : nullptr;
  // The kept entry must not be drawn twice: a failure alone gives size 1, 1 > 1 is false and main
  // is null; a failure plus one more gives 2 > 1 and main is the second. Without a kept failure a
  // single entry passes 1 > 0.
  const CardCallout* main = callouts.size() > (keptShown ? 1U : 0U) ? &callouts.back() : nullptr;
  if (kept != nullptr) {
    kept_->setTitle(kept->title);
    kept_->setText(kept->body);
  }
  kept_->setVisible(kept != nullptr);
  if (main != nullptr) {
    callout_->setTone(main->tone);
    callout_->setTitle(main->title);
    callout_->setText(main->body);
  }
  callout_->setVisible(main != nullptr);

  actions_->setVisible(canEdit_);
  connect_->setText(buttonLabel(s("desk.settings.provider.connect")));
  connect_->setVisible(connection == nullptr);
  switch_->setVisible(connection != nullptr);
  menuButton_->setVisible(connection != nullptr);
  // A click flips the box by itself; this sets it back to what the connection says. Switching on
  // thus shows off while the command runs, and on once a reloaded connection that books arrives
  // through set().
  switch_->setChecked(courierBookable(connection));
  switch_->setEnabled(!busy_);
  setPlainTip(switch_, s("desk.settings.shipping.bookWith", name));
  spinner_->setVisible(busy_ && connection != nullptr);
  menuButton_->setEnabled(!busy_);
  setPlainTip(menuButton_, s("desk.settings.provider.actions"));

  menu_->clear();
  if (connection == nullptr) return;
  const auto add = [&](CourierAction which, const char* key, bool danger) {
    QAction* action = menu_->addAction(buttonLabel(s(key)));
    action->setData(static_cast<int>(which));
    ActionMenu::markDanger(action, danger);
    // Queued: the action's render rebuilds this menu, which must not delete the entry whose
    // signal is being sent.
    connect(
        action, &QAction::triggered, this,
        [this, which] {
          switch (which) {
            case CourierAction::settings:
              runDetached(configure());
              break;
            case CourierAction::test:
              runDetached(testConnection());
              break;
            case CourierAction::disconnect:
              runDetached(disconnect());
              break;
          }
        },
        Qt::QueuedConnection);
  };
  add(CourierAction::settings, "desk.settings.provider.settingsKeys", false);
  add(CourierAction::test, "desk.settings.provider.test", false);
  menu_->addSeparator();
  add(CourierAction::disconnect, "desk.settings.provider.disconnect", true);
}

// Runs one action at a time and marks the card busy around it. It is static and holds a QPointer
// because the card may be deleted while the action is awaited; after the await, self is tested
// before a member is touched. The result of attempt() decides whether onChanged_ is called.
QCoro::Task<> CourierCard::run(QPointer<CourierCard> self, std::function<QCoro::Task<>()> action,
                               std::optional<QString> success) {
  if (!self || self->busy_) co_return;
  self->busy_ = true;
  self->render();
  const bool ok = co_await attempt(self, std::move(action), std::move(success));
  if (!self) co_return;
  // Cleared and redrawn before onChanged_, on success and failure alike, so the reload it starts
  // meets an idle card.
  self->busy_ = false;
  self->render();
  if (ok && self->onChanged_) self->onChanged_();
}

QCoro::Task<> CourierCard::setBooking(bool on) {
  // The box has already flipped when clicked arrives, so a request that is dropped still renders,
  // to put the tick back.
  if (!card_.connection || busy_) {
    render();
    co_return;
  }
  const PosStrings s = t(this);
  const StringArgs name{{QStringLiteral("name"), label()}};
  // Copied into the lambda, so the command does not depend on the card or on a connection that
  // set() may replace in the meantime.
  const CourierCommands commands = commands_;
  const QString id = card_.connection->id;
  co_await run(
      QPointer<CourierCard>(this), [commands, id, on] { return commands.setBooking(id, on); },
      s(on ? "desk.settings.shipping.nowOn" : "desk.settings.shipping.nowOff", name));
}

// Sends one test and sorts the outcome in two: an answer, good or bad, is stored in lastResult_
// and toasted, while a thrown problem may be kept in problem_. The parameters are values, so the
// coroutine has its own copies and needs nothing from the lambda that called it.
QCoro::Task<> CourierCard::testOnce(QPointer<CourierCard> self, CourierCommands commands, QString id, QString name) {
  api::CourierConnectionTestResultDto result;
  try {
    result = co_await commands.test(id);
  } catch (const ApiProblem& problem) {
    // A failure that carries the courier's own words stays on the card.
    if (self && problem.detail()) {
      self->problem_ = problem;
      self->render();
    }
    // Passed on so that attempt() in run() sees the failure as well; without it this coroutine
    // would end as if the test had been answered.
    throw;
  }
  if (!self) co_return;
  // An answer with ok false is still an answer: it gives a bad toast, but nothing is thrown, so
  // run() goes on as for a success.
  self->lastResult_ = result;
  const StringArgs args{{QStringLiteral("name"), name}};
  showToast(self, t(self)(result.ok ? "desk.settings.provider.answered" : "desk.settings.provider.refused", args),
            result.ok ? ToastTone::good : ToastTone::bad);
  self->render();
}

QCoro::Task<> CourierCard::testConnection() {
  if (!card_.connection || busy_) co_return;
  // Dropped before run(), whose first render then takes the old failure off the card while the new
  // test is under way.
  problem_.reset();
  const CourierCommands commands = commands_;
  const QString id = card_.connection->id;
  QPointer<CourierCard> self(this);
  const QString name = label();
  co_await run(
      self, [self, commands, id, name] { return testOnce(self, commands, id, name); }, std::nullopt);
}

// Asks first and acts only on a yes. The name hides QObject::disconnect inside this class, so a
// call to Qt's function needs the QObject:: prefix here.
QCoro::Task<> CourierCard::disconnect() {
  if (!card_.connection || busy_) co_return;
  QPointer<CourierCard> self(this);
  const PosStrings s = t(this);
  const StringArgs name{{QStringLiteral("name"), label()}};
  const ConfirmRequest question{.confirmLabel = s("desk.settings.provider.disconnect"),
                                .title = s("desk.settings.provider.disconnectTitle", name),
                                .body = s("desk.settings.shipping.disconnectBody", name),
                                .danger = true};
  const bool sure = co_await confirm(this, question);
  // The question can stay open for long: meanwhile the card may be deleted or a reload may take
  // its connection away, so both are checked again and the id is read only afterwards.
  if (!sure || !self || !self->card_.connection) co_return;
  const CourierCommands commands = self->commands_;
  const QString id = self->card_.connection->id;
  co_await run(
      self, [commands, id] { return commands.disconnect(id); }, s("desk.settings.provider.disconnected", name));
}

QCoro::Task<> CourierCard::configure() {
  if (busy_) co_return;
  QPointer<CourierCard> self(this);
  const bool saved = co_await showCourierDialog(this, commands_, card_.entry, card_.connection);
  if (!self) co_return;
  if (saved) {
    // The test answer and the failure were got with the settings from before the save, so they no
    // longer describe the connection.
    self->lastResult_.reset();
    self->problem_.reset();
    self->render();
  }
  // Saved or not: a secret issued in the dialog changed the connection too.
  if (self->onChanged_) self->onChanged_();
}

// ---- the page ---------------------------------------------------------------------------------

ShippingSettingsScreen::ShippingSettingsScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container), commands_(container.read(apiProvider)) {
  setObjectName(QStringLiteral("shippingSettingsScreen"));
  refresh_ = new QToolButton;
  refresh_->setObjectName(QStringLiteral("shippingRefresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });

  content_ = new QWidget;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  liveHeading_ = pageLabel(content_, QStringLiteral("shippingBookingHeading"));
  setTextStyle(liveHeading_, &TextTheme::titleMedium);
  column->addWidget(liveHeading_);
  liveBody_ = pageLabel(content_, QStringLiteral("shippingBookingBody"));
  setInk(liveBody_, &AppColors::inkSoft);
  column->addWidget(liveBody_);
  none_ = new Callout(Tone::warn, content_);
  none_->setObjectName(QStringLiteral("shippingNone"));
  column->addWidget(none_);
  liveGroup_ = new QWidget(content_);
  liveGroup_->setObjectName(QStringLiteral("shippingLiveGroup"));
  liveRow_ = new FlowRow(kCardGap, liveGroup_);
  liveRow_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(liveGroup_);
  column->addSpacing(kCardGap);
  otherHeading_ = pageLabel(content_, QStringLiteral("shippingOtherHeading"));
  setTextStyle(otherHeading_, &TextTheme::titleMedium);
  column->addWidget(otherHeading_);
  otherBody_ = pageLabel(content_, QStringLiteral("shippingOtherBody"));
  setInk(otherBody_, &AppColors::inkSoft);
  column->addWidget(otherBody_);
  otherGroup_ = new QWidget(content_);
  otherGroup_->setObjectName(QStringLiteral("shippingOtherGroup"));
  otherRow_ = new FlowRow(kCardGap, otherGroup_);
  otherRow_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(otherGroup_);
  column->addStretch(1);

  // Stands in as the empty page of states_: show() picks that state when the access does not let
  // the couriers be seen.
  forbidden_ = new EmptyState({}, QIcon());
  forbidden_->setObjectName(QStringLiteral("shippingForbidden"));
  states_ = new PageStates(content_, {.onRetry = [this] { refresh(); }, .empty = forbidden_});

  auto* body = new QWidget;
  auto* page = new QVBoxLayout(body);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(18);
  // Placed outside states_, so a courier list that loads, fails or is forbidden does not take the
  // charges off the page.
  rates_ = new RatesSummary(container_, body);
  page->addWidget(rates_);
  page->addWidget(states_, 1);
  frame_ = new PageFrame({}, body, {.actions = {refresh_}, .scroll = true}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  watch_ = new Watch(this, container_);
  connectionsWatch_ = new Watch(this, container_);
  watch_->on(
      accessProvider, [this](const auto&) { follow(); }, false);
  watch_->on(
      courierCatalogueProvider, [this](const auto&) { show(); }, false);
  render();
  follow();
}

ShippingSettingsScreen::~ShippingSettingsScreen() = default;

// Serves the button and the retry of a failed page. Connections are invalidated only for those who
// may edit, the same rule as in follow(), and access only while it is not yet known.
void ShippingSettingsScreen::refresh() {
  if (!access_.known) container_.invalidate(accessProvider);
  container_.invalidate(courierCatalogueProvider);
  if (access_.canEdit) container_.invalidate(courierConnectionsProvider);
  container_.invalidate(storeProvider);
}

// Runs at start and on each access change, and keeps the connections subscription in step with
// canEdit. If the right has not changed, neither branch runs and only show() follows.
void ShippingSettingsScreen::follow() {
  access_ = courierAccess(container_.read(accessProvider).valueOrPrevious());
  // A member who may not change the connections never asks for them.
  if (access_.canEdit && !watchingConnections_) {
    watchingConnections_ = true;
    connectionsWatch_->on(
        courierConnectionsProvider, [this](const auto&) { show(); }, false);
  } else if (!access_.canEdit && watchingConnections_) {
    watchingConnections_ = false;
    connectionsWatch_->clear();
  }
  show();
}

void ShippingSettingsScreen::show() {
  if (!access_.showCouriers) {
    states_->setState(PageState::empty);
    return;
  }
  const AsyncValue<std::vector<api::CourierCatalogueDto>>& catalogue = container_.read(courierCatalogueProvider);
  // Without edit rights this empty list is used, so connections is not null and the page does not
  // wait for something that is never asked for.
  const std::vector<api::CourierConnectionDto> noConnections;
  const std::vector<api::CourierConnectionDto>* connections = &noConnections;
  std::exception_ptr connectionsError;
  if (access_.canEdit) {
    const AsyncValue<std::vector<api::CourierConnectionDto>>& value = container_.read(courierConnectionsProvider);
    connections = value.valueOrPrevious();
    if (value.hasError()) connectionsError = value.error();
  }
  const std::vector<api::CourierCatalogueDto>* entries = catalogue.valueOrPrevious();
  // Only missing data leads to the failed or loading state; an error beside a usable value leaves
  // the content up. If both lists are missing with errors, the catalogue's error is the one shown.
  // An error on one missing list while the other still loads also shows as failed.
  if (entries == nullptr || connections == nullptr) {
    if (entries == nullptr && catalogue.hasError())
      states_->setState(PageState::failed, catalogue.error());
    else if (connections == nullptr && connectionsError)
      states_->setState(PageState::failed, connectionsError);
    else
      states_->setState(PageState::loading);
    return;
  }
  const PosStrings s = t(this);
  const CourierSections sections = courierSections(courierEntriesOf(*entries), *connections);
  // With no live courier the first group gives way to the none_ callout and the second heading
  // takes its other wording; with two, the count reads 2 and the names are joined by commas.
  const bool anyLive = !sections.liveNames.isEmpty();
  liveHeading_->setText(
      s("desk.settings.shipping.booking", {{QStringLiteral("count"), QString::number(sections.liveNames.size())}}));
  liveBody_->setText(s("desk.settings.shipping.bookingBody",
                       {{QStringLiteral("names"), sections.liveNames.join(QStringLiteral(", "))}}));
  liveHeading_->setVisible(anyLive);
  liveBody_->setVisible(anyLive);
  liveGroup_->setVisible(anyLive);
  none_->setTitle(s("desk.settings.shipping.none"));
  none_->setText(s("desk.settings.shipping.noneBody"));
  none_->setVisible(!anyLive);
  otherHeading_->setText(s(anyLive ? "desk.settings.shipping.notBooking" : "desk.settings.shipping.couriers"));
  otherBody_->setText(s("desk.settings.shipping.couriersBody"));

  QSet<QString> present;
  // Finds or makes the card of a courier, so a card keeps its running action and test answer
  // across reloads, even when it changes group. Codes have to be unique in the catalogue, as two
  // entries with one code would share a widget.
  const auto cardFor = [&](const CourierCardModel& model) {
    const QString code = courierCode(model.entry);
    present.insert(code);
    CourierCard* card = cards_.value(code);
    if (card == nullptr) {
      card = new CourierCard(
          commands_, [this] { container_.invalidate(courierConnectionsProvider); }, content_);
      cards_.insert(code, card);
    }
    card->set(model, access_.canEdit);
    return card;
  };
  QList<QWidget*> live;
  QList<QWidget*> other;
  for (const CourierCardModel& model : sections.live) live.append(cardFor(model));
  for (const CourierCardModel& model : sections.other) other.append(cardFor(model));
  // A courier gone from the catalogue keeps its widget, hidden, until the page goes.
  for (auto it = cards_.begin(); it != cards_.end(); ++it)
    if (!present.contains(it.key())) it.value()->hide();
  // Cards are moved only when a group's members or order changed; a plain update has already gone
  // in through set(). Say A and B are live and B leaves the catalogue: the list becomes A,
  // differs, and only A is put back. When B returns, the lists differ again and B is laid out and
  // shown once more.
  if (live != liveOrder_ || other != otherOrder_) {
    for (QWidget* w : std::as_const(liveOrder_)) liveRow_->removeWidget(w);
    for (QWidget* w : std::as_const(otherOrder_)) otherRow_->removeWidget(w);
    for (QWidget* w : std::as_const(live)) {
      w->setParent(liveGroup_);
      liveRow_->addWidget(w);
      liveRow_->setAlignment(w, Qt::AlignTop);
      // Moving to another parent hides a widget, and a card back from the catalogue was hidden
      // above, so both need this.
      w->show();
    }
    for (QWidget* w : std::as_const(other)) {
      w->setParent(otherGroup_);
      otherRow_->addWidget(w);
      otherRow_->setAlignment(w, Qt::AlignTop);
      w->show();
    }
    liveOrder_ = live;
    otherOrder_ = other;
  }
  states_->setState(PageState::content);
}

void ShippingSettingsScreen::render() {
  const PosStrings s = t(this);
  frame_->setTitle(s("desk.settings.shipping.title"));
  frame_->setSubtitle(s("desk.settings.shipping.subtitle"));
  setPlainTip(refresh_, s("desk.refresh"));
  refresh_->setIcon(glyphIcon(Glyph::refresh, themeColorsOrLight().inkMuted));
  forbidden_->setTitle(s("desk.error.forbidden"));
  forbidden_->setIcon(glyphIcon(Glyph::lock, themeColorsOrLight().brandInk, 28));
  // The courier texts are made in show(), so a redraw repeats it, but only while they are on
  // screen; from the other states the page gets to content only through show() itself.
  if (states_->state() == PageState::content) show();
}

}  // namespace ivrelt

#include "moc_shipping_settings_screen.cpp"
