/*
 * Draws the payment settings page and carries out what its cards ask for. The screen watches the
 * access, catalogue, store and connections providers; a change runs follow() or show(), which
 * sorts the gateways into a live and an other shelf and hands each card its model through set(). A
 * card sends its command through GatewayCommands and, on success, calls back to the screen, which
 * invalidates the matching provider so that fresh data comes round through show() again. The cards
 * never edit their stored state themselves. Work that waits holds a QPointer to its card and
 * checks it afterwards, since the card can be destroyed meanwhile.
 */
#include "features/connections/ui/payment_settings_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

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
#include "features/connections/ui/gateway_dialog.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

QLabel* shelfLabel(QWidget* parent, const QString& name) {
  QLabel* label = plainTextLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

// Serves as the key under which show() keeps a gateway's card. A provider this build does not know
// gives an empty string.
QString providerCode(const api::GatewayCatalogueEntryDto& entry) {
  return entry.provider.isUnknown() ? QString() : entry.provider.toString();
}

// Only a stored boolean true counts as on. No store yet, no settings, settings that are not an
// object, a missing key, or a value such as 1 or "true" all read as off; the type is tested before
// get<bool>() so that another type is never converted.
bool codEnabledIn(const api::StoreDto* store) {
  if (store == nullptr || !store->settings) return false;
  const Json& settings = store->settings->json();
  if (!settings.is_object()) return false;
  const auto it = settings.find("codEnabled");
  return it != settings.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

// ---- cash on delivery -------------------------------------------------------------------------

CodCard::CodCard(GatewayCommands commands, std::function<void()> onStored, QWidget* parent)
    : Live<ShelfCard>(parent), commands_(std::move(commands)), onStored_(std::move(onStored)) {
  setObjectName(QStringLiteral("codCard"));
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  title_ = shelfLabel(this, QStringLiteral("codTitle"));
  title_->setWordWrap(false);
  setTextStyle(title_, &TextTheme::titleSmall);
  header->addWidget(title_);
  badge_ = new StatusBadge(QString(), Tone::neutral, this);
  header->addWidget(badge_);
  header->addStretch(1);
  switch_ = new QCheckBox(this);
  switch_->setObjectName(QStringLiteral("switchToggle"));
  // clicked comes only from the user, not from setChecked(), so render() can put the box right
  // without sending a command.
  connect(switch_, &QCheckBox::clicked, this, [this](bool on) { runDetached(turn(QPointer<CodCard>(this), on)); });
  header->addWidget(switch_);
  column()->addLayout(header);
  body_ = shelfLabel(this, QStringLiteral("codBody"));
  setInk(body_, &AppColors::inkSoft);
  column()->addWidget(body_);
  chips_ = new ChipRow(this);
  column()->addWidget(chips_);
  // Runs last because render() writes to the widgets built above.
  render();
}

// Takes the stored values from the screen; this is the one place where codEnabled_ changes after
// construction, so the switch follows the store and not the click.
void CodCard::set(bool codEnabled, bool canEdit) {
  codEnabled_ = codEnabled;
  canEdit_ = canEdit;
  render();
}

// Static, with a guarded pointer, because the card may be destroyed while the command is out. The
// commands are copied first, so the action does not reach back into the card. Example: cash on
// delivery is stored as off and the user ticks the box; turn() sends true, the last render()
// unticks it again, and it stays ticked only once the reloaded store arrives through set(true,
// ...).
QCoro::Task<> CodCard::turn(QPointer<CodCard> self, bool on) {
  const PosStrings s = t(self);
  const GatewayCommands commands = self->commands_;
  // Keeps a second click from starting another command before this one is answered.
  self->switch_->setEnabled(false);
  const bool ok = co_await attempt(
      self, [commands, on] { return commands.setCashOnDelivery(on); },
      s(on ? "desk.settings.cod.nowShown" : "desk.settings.cod.nowHidden"));
  // Nothing of the card may be touched after the wait until this check has passed.
  if (!self) co_return;
  self->switch_->setEnabled(true);
  if (ok && self->onStored_) self->onStored_();
  // Until the store comes back the switch shows what is stored.
  self->render();
}

void CodCard::render() {
  const PosStrings s = t(this);
  title_->setText(s("desk.settings.cod.name"));
  badge_->setLabel(s(codEnabled_ ? "desk.settings.cod.shown" : "desk.settings.cod.hidden"));
  badge_->setTone(codEnabled_ ? Tone::good : Tone::neutral);
  switch_->setVisible(canEdit_);
  switch_->setChecked(codEnabled_);
  body_->setText(s(codEnabled_ ? "desk.settings.cod.onBody" : "desk.settings.cod.offBody"));
  chips_->setTexts({s("desk.settings.cod.noFees"), s("desk.settings.cod.youRecord")});
}

// ---- a gateway --------------------------------------------------------------------------------

GatewayCard::GatewayCard(GatewayCommands commands, std::function<void()> onChanged, QWidget* parent)
    : Live<ShelfCard>(parent), commands_(std::move(commands)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("gatewayCard"));
  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  name_ = new ElidedLabel(QString(), this);
  name_->setObjectName(QStringLiteral("gatewayName"));
  setTextStyle(name_, &TextTheme::titleSmall);
  header->addWidget(name_, 1);
  // The badge widgets are made once and reused; render() fills as many as the model has and hides
  // the rest. A badge beyond the third has no widget and is not drawn.
  for (int i = 0; i < 3; ++i) {
    auto* badge = new StatusBadge(QString(), Tone::neutral, this);
    badge->hide();
    header->addWidget(badge);
    badges_.append(badge);
  }
  column()->addLayout(header);
  status_ = shelfLabel(this, QStringLiteral("gatewayStatus"));
  setTextStyle(status_, &TextTheme::bodySmall);
  setInk(status_, &AppColors::inkMuted);
  column()->addWidget(status_);
  chips_ = new ChipRow(this);
  column()->addWidget(chips_);
  // Added before callout_, so a kept failure stands above the card's other message.
  kept_ = new Callout(Tone::bad, this);
  kept_->setObjectName(QStringLiteral("gatewayKept"));
  column()->addWidget(kept_);
  callout_ = new Callout(Tone::warn, this);
  callout_->setObjectName(QStringLiteral("gatewayCallout"));
  column()->addWidget(callout_);

  actions_ = new QWidget(this);
  auto* row = new QHBoxLayout(actions_);
  row->setContentsMargins(0, 4, 0, 0);
  row->setSpacing(8);
  connect_ = new QPushButton(actions_);
  connect_->setObjectName(QStringLiteral("gatewayConnect"));
  setUiRole(connect_, UiRole::filledButton);
  connect(connect_, &QPushButton::clicked, this, [this] { runDetached(configure()); });
  row->addWidget(connect_);
  switch_ = new QCheckBox(actions_);
  switch_->setObjectName(QStringLiteral("switchToggle"));
  // As on the cash card, clicked ignores setChecked(), so a redraw never calls setShown().
  connect(switch_, &QCheckBox::clicked, this, [this](bool on) { runDetached(setShown(on)); });
  row->addWidget(switch_);
  spinner_ = new Spinner(actions_, 16);
  spinner_->hide();
  row->addWidget(spinner_);
  row->addStretch(1);
  menuButton_ = new MenuButton(actions_);
  menuButton_->setObjectName(QStringLiteral("gatewayMenu"));
  menu_ = new ActionMenu(menuButton_);
  menuButton_->setMenu(menu_);
  menuButton_->setPopupMode(QToolButton::InstantPopup);
  row->addWidget(menuButton_);
  column()->addWidget(actions_);
  // Takes up the spare height, so the contents stay at the top of a card that is taller than they
  // need.
  column()->addStretch(1);
  render();
}

// Asks isHidden() and not isVisible(): a badge that render() has shown counts even while the card
// or its window is not on screen.
QList<StatusBadge*> GatewayCard::badges() const {
  QList<StatusBadge*> out;
  for (StatusBadge* badge : badges_)
    if (!badge->isHidden()) out.append(badge);
  return out;
}

// Replaces only what the screen knows. busy_, lastResult_ and problem_ are left alone, so a test's
// answer stays on the card when the connections are read again, and a running action keeps its
// controls disabled.
void GatewayCard::set(GatewayCardModel card, bool canEdit, int connectionCount) {
  card_ = std::move(card);
  canEdit_ = canEdit;
  connectionCount_ = connectionCount;
  render();
}

// Redraws the whole card from its fields and is called after each change to them. It must stay
// free of commands, because run() calls it both before and after an action.
void GatewayCard::render() {
  const PosStrings s = t(this);
  const StringArgs name{{QStringLiteral("name"), label()}};
  // Points into card_, so it holds only until the next set(); it must not be kept or captured by
  // the menu's handlers.
  const api::PaymentConnectionDto* connection = card_.connection ? &*card_.connection : nullptr;
  name_->setFullText(gatewayCardName(card_));
  const std::vector<CardBadge> badges = gatewayBadges(s, card_);
  for (qsizetype i = 0; i < badges_.size(); ++i) {
    // With two badges in the model, slots 0 and 1 are filled and shown and slot 2 is hidden.
    const bool shown = static_cast<size_t>(i) < badges.size();
    if (shown) {
      badges_[i]->setLabel(badges[static_cast<size_t>(i)].label);
      badges_[i]->setTone(badges[static_cast<size_t>(i)].tone);
    }
    badges_[i]->setVisible(shown);
  }
  status_->setText(gatewayStatusLine(s, connection));
  chips_->setTexts(gatewayChips(s, card_.entry.capabilities));

  const std::vector<CardCallout> callouts = gatewayCallouts(s, card_, lastResult_, problem_);
  // The kept failure shows only with no answer of a test, and always above what follows it.
  const bool keptShown = problem_.has_value() && !lastResult_.has_value();
  // Relies on gatewayCallouts() putting the kept failure first whenever problem_ is set and
  // lastResult_ is not; front() needs at least one entry.
  const CardCallout* kept = keptShown ? &callouts.front() : nullptr;
  // Takes the last callout, unless the only one is the kept failure. With a kept failure, one
  // entry gives no main callout and two give the second; without one, a single entry is itself the
  // main callout, and an empty list hides both.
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
  // Puts the box back to the stored value, which also undoes a click whose command failed or has
  // not yet come back as new data.
  switch_->setChecked(connection != nullptr && connection->enabled);
  switch_->setEnabled(!busy_);
  setPlainTip(switch_, s("desk.settings.payments.showAtCheckout", name));
  // Without a connection the spinner stays hidden, as the switch and menu it accompanies are
  // hidden too.
  spinner_->setVisible(busy_ && connection != nullptr);
  menuButton_->setVisible(connection != nullptr);
  menuButton_->setEnabled(!busy_);
  setPlainTip(menuButton_, s("desk.settings.provider.actions"));

  // The entries depend on the card's state and the number of connections, so they are built afresh
  // on each redraw. A card without a connection is left with an empty menu behind a hidden button.
  menu_->clear();
  if (connection != nullptr) {
    for (const GatewayMenuItem& item : gatewayMenu(s, card_, connectionCount_)) {
      if (item.dividerBefore) menu_->addSeparator();
      QAction* action = menu_->addAction(buttonLabel(item.label));
      action->setEnabled(item.enabled);
      action->setData(static_cast<int>(item.action));
      ActionMenu::markDanger(action, item.danger);
      // Copied, because item refers into a list that is gone once the loop ends, while the handler
      // runs much later.
      const GatewayAction which = item.action;
      connect(
          action, &QAction::triggered, this,
          [this, which] {
            switch (which) {
              case GatewayAction::settings:
                runDetached(configure());
                break;
              case GatewayAction::test:
                runDetached(testConnection());
                break;
              case GatewayAction::earlier:
                runDetached(move(true));
                break;
              case GatewayAction::later:
                runDetached(move(false));
                break;
              case GatewayAction::disconnect:
                runDetached(disconnect());
                break;
            }
            // Queued: the action's render rebuilds this menu, which must not delete the entry
            // whose signal is being sent.
          },
          Qt::QueuedConnection);
    }
  }
}

// The common path for commands that act on an existing connection: one at a time, controls
// disabled while it runs, and the connections reported stale only on success. An empty success
// means that the action shows its own message, as testOnce() does. It is static so that the
// guarded pointer, and not this, is what lives across the wait.
QCoro::Task<> GatewayCard::run(QPointer<GatewayCard> self, std::function<QCoro::Task<>()> action,
                               std::optional<QString> success) {
  // Turns away a second action without redrawing, so a caller whose control has already changed on
  // screen must put it back itself, as setShown() does.
  if (!self || self->busy_) co_return;
  // Set before the first wait, so that no other action can slip in between the check and the mark.
  self->busy_ = true;
  self->render();
  const bool ok = co_await attempt(self, std::move(action), std::move(success));
  if (!self) co_return;
  // Cleared on failure as well as success, and before onChanged_, so that the card is usable again
  // by the time the reload begins.
  self->busy_ = false;
  self->render();
  if (ok && self->onChanged_) self->onChanged_();
}

QCoro::Task<> GatewayCard::setShown(bool shown) {
  if (!card_.connection || busy_) {
    // The click has already flipped the box; redrawing returns it to the stored value when nothing
    // is going to be sent.
    render();
    co_return;
  }
  const PosStrings s = t(this);
  const StringArgs name{{QStringLiteral("name"), label()}};
  // The commands and the id are copied so that the action does not depend on the card while it
  // waits. Nothing of the card is used after run() either, as it may be gone by then.
  const GatewayCommands commands = commands_;
  const QString id = card_.connection->id;
  co_await run(
      QPointer<GatewayCard>(this), [commands, id, shown] { return commands.setShown(id, shown); },
      s(shown ? "desk.settings.payments.nowShown" : "desk.settings.payments.nowHidden", name));
}

// Has no busy check of its own; run() makes it before anything is sent.
QCoro::Task<> GatewayCard::move(bool earlier) {
  if (!card_.connection) co_return;
  const PosStrings s = t(this);
  const StringArgs name{{QStringLiteral("name"), label()}};
  const GatewayCommands commands = commands_;
  const QString id = card_.connection->id;
  // Counted from the position the screen last handed over, so a further move builds on the new
  // place only after the connections have been read again.
  const int position = movedPosition(card_.connection->position.toInt(), earlier);
  co_await run(
      QPointer<GatewayCard>(this), [commands, id, position] { return commands.move(id, position); },
      s(earlier ? "desk.settings.payments.movedEarlier" : "desk.settings.payments.movedLater", name));
}

// Everything it needs is passed by value, so the test can finish even if the card has gone. There
// are two kinds of bad outcome: a gateway that refuses the details gives a normal result with ok
// false, while a request that fails throws ApiProblem.
QCoro::Task<> GatewayCard::testOnce(QPointer<GatewayCard> self, GatewayCommands commands, QString id, QString name) {
  api::ConnectionTestResultDto result;
  try {
    result = co_await commands.test(id);
  } catch (const ApiProblem& problem) {
    // A failure that carries the gateway's own words stays on the card.
    if (self && problem.detail()) {
      self->problem_ = problem;
      self->render();
    }
    // Thrown on so that attempt() learns of the failure; swallowing it here would make run() treat
    // the test as done and report a change.
    throw;
  }
  if (!self) co_return;
  // A refusal is stored just like a success, and the callouts are then drawn from it.
  self->lastResult_ = result;
  const StringArgs args{{QStringLiteral("name"), name}};
  showToast(self, t(self)(result.ok ? "desk.settings.provider.answered" : "desk.settings.provider.refused", args),
            result.ok ? ToastTone::good : ToastTone::bad);
  self->render();
}

QCoro::Task<> GatewayCard::testConnection() {
  if (!card_.connection || busy_) co_return;
  // Comes after the busy check, so a call that is turned away leaves the earlier failure on the
  // card. The first render() in run() takes it off the screen.
  problem_.reset();
  const GatewayCommands commands = commands_;
  const QString id = card_.connection->id;
  QPointer<GatewayCard> self(this);
  const QString name = label();
  co_await run(
      self, [self, commands, id, name] { return testOnce(self, commands, id, name); }, std::nullopt);
}

// Asks first and marks the card busy only in run(), so other things can happen while the question
// is open. That is why the state is checked again after the answer.
QCoro::Task<> GatewayCard::disconnect() {
  if (!card_.connection || busy_) co_return;
  QPointer<GatewayCard> self(this);
  const PosStrings s = t(this);
  const StringArgs name{{QStringLiteral("name"), label()}};
  const ConfirmRequest question{.confirmLabel = s("desk.settings.provider.disconnect"),
                                .title = s("desk.settings.provider.disconnectTitle", name),
                                .body = s("desk.settings.payments.disconnectBody", name),
                                .danger = true};
  const bool sure = co_await confirm(this, question);
  // While the question was open the card may have been destroyed, or a reload may have taken its
  // connection away; reading the id without this check could use an empty optional.
  if (!sure || !self || !self->card_.connection) co_return;
  const GatewayCommands commands = commands_;
  // Read after the answer, so it is the id of the connection the card holds now.
  const QString id = card_.connection->id;
  co_await run(
      self, [commands, id] { return commands.disconnect(id); }, s("desk.settings.provider.disconnected", name));
}

// Serves both the connect button and the settings entry: with no connection the dialog makes one,
// otherwise it edits the one given. The dialog does its own saving, so this does not go through
// run() and busy_ stays false while it is open.
QCoro::Task<> GatewayCard::configure() {
  if (busy_) co_return;
  QPointer<GatewayCard> self(this);
  const bool saved = co_await showGatewayDialog(this, commands_, card_.entry, card_.connection);
  if (!self || !saved) co_return;
  // Both describe a test of the details as they were before the save, so neither may stay beside
  // the new ones.
  self->lastResult_.reset();
  self->problem_.reset();
  self->render();
  if (self->onChanged_) self->onChanged_();
}

// ---- the page ---------------------------------------------------------------------------------

PaymentSettingsScreen::PaymentSettingsScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container), commands_(container.read(apiProvider)) {
  setObjectName(QStringLiteral("paymentSettingsScreen"));
  refresh_ = new QToolButton;
  refresh_->setObjectName(QStringLiteral("paymentsRefresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });

  content_ = new QWidget;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  liveHeading_ = shelfLabel(content_, QStringLiteral("paymentsShownHeading"));
  setTextStyle(liveHeading_, &TextTheme::titleMedium);
  column->addWidget(liveHeading_);
  liveBody_ = shelfLabel(content_, QStringLiteral("paymentsShownBody"));
  setInk(liveBody_, &AppColors::inkSoft);
  column->addWidget(liveBody_);
  nobody_ = new Callout(Tone::bad, content_);
  nobody_->setObjectName(QStringLiteral("paymentsNobody"));
  column->addWidget(nobody_);
  liveShelf_ = new QWidget(content_);
  liveShelf_->setObjectName(QStringLiteral("paymentsLiveShelf"));
  liveRow_ = new FlowRow(14, liveShelf_);
  liveRow_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(liveShelf_);
  column->addSpacing(14);
  otherHeading_ = shelfLabel(content_, QStringLiteral("paymentsNotShownHeading"));
  setTextStyle(otherHeading_, &TextTheme::titleMedium);
  column->addWidget(otherHeading_);
  otherBody_ = shelfLabel(content_, QStringLiteral("paymentsNotShownBody"));
  setInk(otherBody_, &AppColors::inkSoft);
  column->addWidget(otherBody_);
  otherShelf_ = new QWidget(content_);
  otherShelf_->setObjectName(QStringLiteral("paymentsOtherShelf"));
  otherRow_ = new FlowRow(14, otherShelf_);
  otherRow_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(otherShelf_);
  column->addStretch(1);
  // Belongs to no layout yet; show() puts it on one of the two shelves. Its callback makes the
  // store stale, and the store watch below then brings the new setting back through show().
  cod_ = new CodCard(
      commands_, [this] { container_.invalidate(storeProvider); }, content_);

  forbidden_ = new EmptyState({}, QIcon());
  forbidden_->setObjectName(QStringLiteral("paymentsForbidden"));
  states_ = new PageStates(content_, {.onRetry = [this] { refresh(); }, .empty = forbidden_});
  frame_ = new PageFrame({}, states_, {.actions = {refresh_}, .scroll = true}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  watch_ = new Watch(this, container_);
  // Kept apart from watch_ so that follow() can clear it without losing the access, catalogue and
  // store watches.
  connectionsWatch_ = new Watch(this, container_);
  watch_->on(
      accessProvider, [this](const auto&) { follow(); }, false);
  watch_->on(
      gatewayConnectCatalogueProvider, [this](const auto&) { show(); }, false);
  watch_->on(
      storeProvider, [this](const auto&) { show(); }, false);
  render();
  // Needs the widgets and both watches to exist: it reads the access, may start watching the
  // connections, and draws the first state.
  follow();
}

PaymentSettingsScreen::~PaymentSettingsScreen() = default;

// Serves the refresh button and the retry of a failed page. The access is read again only while it
// is still unknown, which is what a retry after its failure needs; the connections are left out
// for a member who cannot edit them.
void PaymentSettingsScreen::refresh() {
  if (!access_.known) container_.invalidate(accessProvider);
  container_.invalidate(gatewayConnectCatalogueProvider);
  if (access_.canEdit) container_.invalidate(paymentConnectionsProvider);
  container_.invalidate(storeProvider);
}

// Runs at the start and on each change of access. The flag makes repeated calls harmless: gaining
// the right to edit adds the watch once, losing it clears the watch, and an unchanged right does
// neither.
void PaymentSettingsScreen::follow() {
  access_ = paymentAccess(container_.read(accessProvider).valueOrPrevious());
  // A member who may not change the connections never asks for them.
  if (access_.canEdit && !watchingConnections_) {
    watchingConnections_ = true;
    connectionsWatch_->on(
        paymentConnectionsProvider, [this](const auto&) { show(); }, false);
  } else if (!access_.canEdit && watchingConnections_) {
    watchingConnections_ = false;
    connectionsWatch_->clear();
  }
  // Called even when the watch did not change, because the access also decides which state the
  // page shows and which controls the cards offer.
  show();
}

// Rebuilds the page from what the providers hold now, and can be called at any time and any number
// of times. The tests go in order: no right to read, access unknown, a list missing, then the
// shelves; each of the first three sets its state and returns.
void PaymentSettingsScreen::show() {
  if (access_.known && !access_.read) {
    states_->setState(PageState::empty);
    return;
  }
  // Until the access is known the connections are not asked for: shelves drawn meanwhile would
  // show every gateway unconnected and then move them all.
  if (!access_.known) {
    const auto& access = container_.read(accessProvider);
    if (access.hasError())
      states_->setState(PageState::failed, access.error());
    else
      states_->setState(PageState::loading);
    return;
  }
  const AsyncValue<std::vector<api::GatewayCatalogueEntryDto>>& catalogue =
      container_.read(gatewayConnectCatalogueProvider);
  const std::vector<api::PaymentConnectionDto> none;
  // A member who cannot edit gets this empty list, so a null pointer below can only mean
  // connections that were asked for and have not arrived.
  const std::vector<api::PaymentConnectionDto>* connections = &none;
  std::exception_ptr connectionsError;
  if (access_.canEdit) {
    const AsyncValue<std::vector<api::PaymentConnectionDto>>& value = container_.read(paymentConnectionsProvider);
    connections = value.valueOrPrevious();
    if (value.hasError()) connectionsError = value.error();
  }
  const std::vector<api::GatewayCatalogueEntryDto>* entries = catalogue.valueOrPrevious();
  // An error fails the page only when there is no list to draw. As long as both pointers are set,
  // the shelves are drawn whatever error the last read left.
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
  // The store is not waited for: until it is there the setting reads as off, and its watch calls
  // show() again when it arrives.
  const bool codEnabled = codEnabledIn(container_.read(storeProvider).valueOrPrevious());
  const std::vector<api::GatewayCatalogueEntryDto> gateways = gatewayEntriesOf(*entries);
  const PaymentShelves shelves = paymentShelves(s, gateways, *connections, codEnabled);

  const bool anyone = !shelves.shownNames.isEmpty();
  liveHeading_->setText(
      s("desk.settings.payments.shown", {{QStringLiteral("count"), QString::number(shelves.shownNames.size())}}));
  // With two methods shown, A and B, the heading gets the count 2 and this line gets "A, B".
  liveBody_->setText(s("desk.settings.payments.shownBody",
                       {{QStringLiteral("names"), shelves.shownNames.join(QStringLiteral(", "))}}));
  liveHeading_->setVisible(anyone);
  liveBody_->setVisible(anyone);
  liveShelf_->setVisible(anyone);
  nobody_->setTitle(s("desk.settings.payments.nobody"));
  nobody_->setText(s("desk.settings.payments.nobodyBody"));
  nobody_->setVisible(!anyone);
  otherHeading_->setText(s("desk.settings.payments.notShown"));
  otherBody_->setText(s("desk.settings.payments.notShownBody"));
  cod_->set(codEnabled, access_.canUpdateStore);

  QSet<QString> present;
  // Finds a gateway's card by its provider code, or makes it, and gives it the new model. Reusing
  // the widget is what lets a running action, a test result and a kept failure outlast a reload.
  const auto cardFor = [&](const GatewayCardModel& model) {
    const QString code = providerCode(model.entry);
    present.insert(code);
    GatewayCard* card = cards_.value(code);
    if (card == nullptr) {
      card = new GatewayCard(
          commands_, [this] { container_.invalidate(paymentConnectionsProvider); }, content_);
      cards_.insert(code, card);
    }
    card->set(model, access_.canEdit, shelves.connectionCount);
    return card;
  };
  QList<QWidget*> live;
  QList<QWidget*> other;
  // Cash on delivery leads whichever shelf it is on, ahead of the gateway cards.
  if (shelves.live.cod) live.append(cod_);
  for (const GatewayCardModel& model : shelves.live.cards) live.append(cardFor(model));
  if (shelves.other.cod) other.append(cod_);
  for (const GatewayCardModel& model : shelves.other.cards) other.append(cardFor(model));
  // A gateway gone from the catalogue keeps its widget, hidden, until the page goes.
  for (auto it = cards_.begin(); it != cards_.end(); ++it)
    if (!present.contains(it.key())) it.value()->hide();
  // The widgets are moved only when a list has changed, so an ordinary reload leaves the layout
  // alone. Turning on B, for example, takes the shelves from [cod, A] and [B, C] to [cod, A, B]
  // and [C]. A card hidden above has left its list, so its return counts as a change and shows it
  // again.
  if (live != liveOrder_ || other != otherOrder_) {
    // Both rows are emptied before either is filled, because a card may be crossing from one to
    // the other.
    for (QWidget* w : std::as_const(liveOrder_)) liveRow_->removeWidget(w);
    for (QWidget* w : std::as_const(otherOrder_)) otherRow_->removeWidget(w);
    for (QWidget* w : std::as_const(live)) {
      // setParent() hides a widget in Qt, so each one has to be shown again after the move.
      w->setParent(liveShelf_);
      liveRow_->addWidget(w);
      liveRow_->setAlignment(w, Qt::AlignTop);
      w->setVisible(anyone);
    }
    for (QWidget* w : std::as_const(other)) {
      w->setParent(otherShelf_);
      otherRow_->addWidget(w);
      otherRow_->setAlignment(w, Qt::AlignTop);
      w->show();
    }
    // Stored only after the move; these lists must match what the rows hold, since the next change
    // uses them to empty the rows.
    liveOrder_ = live;
    otherOrder_ = other;
  }
  states_->setState(PageState::content);
}

// Gives the order as last laid out, so both lists are empty until show() has drawn the shelves
// once.
QList<QWidget*> PaymentSettingsScreen::shelf(bool live) const { return live ? liveOrder_ : otherOrder_; }

void PaymentSettingsScreen::render() {
  const PosStrings s = t(this);
  frame_->setTitle(s("desk.settings.payments.title"));
  frame_->setSubtitle(s("desk.settings.payments.subtitle"));
  setPlainTip(refresh_, s("desk.refresh"));
  refresh_->setIcon(glyphIcon(Glyph::refresh, themeColorsOrLight().inkMuted));
  forbidden_->setTitle(s("desk.error.forbidden"));
  forbidden_->setIcon(glyphIcon(Glyph::lock, themeColorsOrLight().brandInk, 28));
  // The headings and texts of the shelves are written by show(), so redrawing the content has to
  // go through it as well.
  if (states_->state() == PageState::content) show();
}

}  // namespace ivrelt

#include "moc_payment_settings_screen.cpp"
