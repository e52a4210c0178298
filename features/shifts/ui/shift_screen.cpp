/*
 * Shows a shop's registers as cards with a paged table of past shifts below, and runs the actions
 * started from them. Providers are the source of data: a watch fires render(), which reads the
 * current values again and pushes them into widgets kept from earlier passes. A card button goes
 * through runCardAction() to a coroutine on the screen, which opens a dialog and then calls
 * refresh() to reload registers and invalidate the history. Since the screen can be destroyed
 * during an await, these coroutines hold a QPointer to it and test it before touching members
 * again.
 */
#include "features/shifts/ui/shift_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "app/nav/nav_icons.h"
#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/format/page_count.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "core/ui/wrap_grid.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/shifts/model/shift_forms.h"
#include "features/shifts/model/shift_providers.h"
#include "features/shifts/public/shift_dialogs.h"
#include "features/shifts/ui/shift_widgets.h"
#include "features/till/public/till_controller.h"

namespace ivrelt {

namespace {

// The card's fixed width and the grid's column count both rest on this number and the gap, so a
// change here moves the widths at which cards wrap.
constexpr int kCardWidth = 340;
constexpr int kGap = 14;
// Page size used to count pages when the loaded history page reports a limit of zero or less.
constexpr int kHistoryLimit = 20;

// These names serve both as the buttons' object names and as the output of shownActions(), so the
// two can be matched against each other. A value outside the enum gives an empty string.
QString actionName(CardAction action) {
  switch (action) {
    case CardAction::openShift:
      return QStringLiteral("cardOpenShift");
    case CardAction::sell:
      return QStringLiteral("cardSell");
    case CardAction::cash:
      return QStringLiteral("cardCash");
    case CardAction::closeShift:
      return QStringLiteral("cardCloseShift");
    case CardAction::report:
      return QStringLiteral("cardReport");
  }
  return {};
}

// The first three cells of a history row lead to the shift; the amounts do not.
class HistoryLink : public QWidget {
 public:
  explicit HistoryLink(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }
  // Replaced on each setRow(), so a reused row leads to the shift it shows now. An empty function
  // makes the click do nothing.
  std::function<void()> onTap;

 protected:
  // Acts on release and checks that the pointer is still inside, so pressing the link and dragging
  // off it cancels the click.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
  }
};

// Cells are built once and refilled by setRow(). The widget is split in two: a clickable link
// holding register, opened and closed, and three plain labels for the amounts beside it.
class HistoryRowWidget : public QWidget {
 public:
  explicit HistoryRowWidget(QWidget* parent = nullptr) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);
    link_ = new HistoryLink(this);
    auto* linked = new QHBoxLayout(link_);
    linked->setContentsMargins(0, 0, 0, 0);
    linked->setSpacing(12);
    register_ = plainLabel(link_, true);
    opened_ = plainLabel(link_, true);
    // The closing time and the open badge share one cell, and setRow() shows exactly one of them,
    // so the column keeps its place for both kinds of shift.
    auto* closedBox = new QWidget(link_);
    auto* closedLine = new QVBoxLayout(closedBox);
    closedLine->setContentsMargins(0, 0, 0, 0);
    closed_ = plainLabel(closedBox, true);
    badge_ = new StatusBadge(QString(), Tone::good, closedBox);
    closedLine->addWidget(closed_);
    closedLine->addWidget(badge_, 0, Qt::AlignLeft);
    linked->addWidget(register_, 12);
    linked->addWidget(opened_, 14);
    linked->addWidget(closedBox, 14);
    // The link's stretch is the sum of its own cells, 12 + 14 + 14 = 40, against 10 for each
    // amount. This follows the header's 12, 14, 14, 10, 10, 10, so a changed column weight has to
    // be changed in both places.
    line->addWidget(link_, 40);
    expected_ = plainLabel(this);
    counted_ = plainLabel(this);
    difference_ = plainLabel(this);
    difference_->setObjectName(QStringLiteral("historyDifference"));
    line->addWidget(expected_, 10);
    line->addWidget(counted_, 10);
    line->addWidget(difference_, 10);
  }

  // Sets every cell, visibility and colour included, because the widget may have shown another
  // shift before and nothing of it may remain.
  void setRow(const HistoryRow& row, const QString& openLabel, std::function<void()> onTap) {
    register_->setText(row.registerName);
    opened_->setText(row.opened);
    closed_->setVisible(row.closed.has_value());
    closed_->setText(row.closed.value_or(QString()));
    badge_->setVisible(!row.closed.has_value());
    badge_->setLabel(openLabel);
    expected_->setText(row.expected);
    counted_->setText(row.counted);
    difference_->setText(row.difference.text);
    setInk(difference_, toneInk(row.difference.tone));
    link_->onTap = std::move(onTap);
  }

 private:
  HistoryLink* link_;
  QLabel* register_;
  QLabel* opened_;
  QLabel* closed_;
  StatusBadge* badge_;
  QLabel* expected_;
  QLabel* counted_;
  QLabel* difference_;
};

// Takes everything by value: the card may go while a dialog it opened is shown.
QCoro::Task<> runCardAction(QPointer<ShiftScreen> screen, CardAction action, api::PosRegisterDto reg) {
  // The screen can already be gone when the action starts; the request is then dropped. After this
  // test the screen's own methods guard their awaits.
  if (!screen) co_return;
  switch (action) {
    case CardAction::openShift:
      co_await screen->openShift(std::move(reg));
      break;
    case CardAction::cash:
      co_await screen->moveCash(std::move(reg));
      break;
    case CardAction::closeShift:
      co_await screen->closeShift(std::move(reg));
      break;
    // Selling and reporting just navigate, so they are plain calls with nothing to await.
    case CardAction::sell:
      screen->sell(reg);
      break;
    case CardAction::report:
      screen->report(reg);
      break;
  }
}

}  // namespace

// ---- a register card ------------------------------------------------------------------------------

RegisterCard::RegisterCard(ShiftScreen* screen, QWidget* parent) : Live<QFrame>(parent), screen_(screen) {
  setObjectName(QStringLiteral("registerCard"));
  setUiRole(this, UiRole::card);
  setFixedWidth(kCardWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 16, 18, 16);
  column->setSpacing(8);
  auto* top = new QHBoxLayout;
  name_ = plainLabel(this);
  setTextStyle(name_, &TextTheme::titleMedium);
  menu_ = new MenuButton(this);
  menu_->setObjectName(QStringLiteral("cardMenu"));
  auto* menu = new QMenu(menu_);
  QAction* edit = menu->addAction(QString());
  edit->setObjectName(QStringLiteral("cardEdit"));
  QAction* toggle = menu->addAction(QString());
  toggle->setObjectName(QStringLiteral("cardToggle"));
  menu_->setMenu(menu);
  // Connected once for the card's life. The lambda reads register_ at the moment of the click, so
  // it acts on the data from the latest setRegister() and passes a copy into the coroutine.
  connect(edit, &QAction::triggered, this,
          guarded([this]() -> QCoro::Task<> { return screen_->editRegister(register_); }));
  connect(toggle, &QAction::triggered, this,
          guarded([this]() -> QCoro::Task<> { return screen_->toggleRegister(register_); }));
  top->addWidget(name_, 1);
  top->addWidget(menu_);
  column->addLayout(top);
  badge_ = new StatusBadge(QString(), Tone::neutral, this);
  column->addWidget(badge_, 0, Qt::AlignLeft);
  sellsFrom_ = plainLabel(this, true);
  column->addWidget(sellsFrom_);
  auto* salesRow = new QHBoxLayout;
  salesLabel_ = plainLabel(this);
  sales_ = plainLabel(this);
  sales_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  salesRow->addWidget(salesLabel_, 1);
  salesRow->addWidget(sales_);
  column->addLayout(salesRow);
  shift_ = plainLabel(this, true);
  setTextStyle(shift_, &TextTheme::bodySmall);
  column->addWidget(shift_);
  // Two rows: four buttons side by side do not fit the card's width in either language.
  auto* firstRow = new QHBoxLayout;
  firstRow->setSpacing(6);
  auto* secondRow = new QHBoxLayout;
  secondRow->setSpacing(6);
  // A button is made for each action up front and render() just toggles visibility. A new action
  // needs an entry here, in actionName(), in runCardAction() and in the label table of render().
  const CardAction all[] = {CardAction::openShift, CardAction::sell, CardAction::cash, CardAction::closeShift,
                            CardAction::report};
  for (const CardAction action : all) {
    auto* button = new QPushButton(this);
    button->setObjectName(actionName(action));
    const bool filled = action == CardAction::openShift || action == CardAction::sell;
    setUiRole(button, filled ? UiRole::filledButton
                             : (action == CardAction::report ? UiRole::textButton : UiRole::outlinedButton));
    // Open, sell and cash go to the first row; close and report go to the second.
    const bool first = action == CardAction::openShift || action == CardAction::sell || action == CardAction::cash;
    (first ? firstRow : secondRow)->addWidget(button);
    buttons_.insert(int(action), button);
    connect(button, &QPushButton::clicked, this, guarded([this, action]() -> QCoro::Task<> {
              return runCardAction(QPointer<ShiftScreen>(screen_), action, register_);
            }));
  }
  firstRow->addStretch(1);
  secondRow->addStretch(1);
  column->addLayout(firstRow);
  column->addLayout(secondRow);
}

// Stores the inputs before drawing, so render() can rebuild the whole card from members without
// being handed anything.
void RegisterCard::setRegister(const api::PosRegisterDto& reg, const RegisterCardView& view, const QString& currency) {
  register_ = reg;
  view_ = view;
  currency_ = currency;
  render();
}

// Answers from the view's action list and in its order, not from the visibility of the buttons.
QStringList RegisterCard::shownActions() const {
  QStringList out;
  for (const CardAction action : view_.actions) out << actionName(action);
  return out;
}

void RegisterCard::render() {
  const PosStrings s = t(this);
  name_->setText(register_.name);
  menu_->setVisible(view_.menu);
  // The register's name is the shop's text: shown as typed, never read as markup.
  menu_->setToolTip(QStringLiteral("<span>%1</span>")
                        .arg(s("reg.actionsFor", {{QStringLiteral("name"), register_.name}}).toHtmlEscaped()));
  // Entries are found by position: 0 is edit and 1 is the on/off switch, in the order the
  // constructor added them. Inserting a menu entry before them would shift the texts.
  const QList<QAction*> entries = menu_->menu()->actions();
  entries[0]->setText(buttonLabel(s("reg.edit")));
  entries[1]->setText(buttonLabel(view_.switchLabel));
  badge_->setLabel(view_.badge);
  badge_->setTone(view_.tone);
  sellsFrom_->setText(s("reg.sellsFrom", {{QStringLiteral("location"), register_.locationName}}));
  salesLabel_->setText(s("reg.salesToday"));
  sales_->setText(money(parseMoney(register_.todaySales), currency_) + QStringLiteral(" · ") +
                  QString::number(register_.todayCount.toInt64()));
  // Without an open session the line is hidden and its old text is left in place, which is
  // harmless because the text is rewritten before the line is needed again.
  const std::optional<api::SessionSummaryDto>& open = register_.openSession;
  shift_->setVisible(open.has_value());
  if (open) {
    shift_->setText(s("reg.shiftBy", {{QStringLiteral("name"), open->openedBy.name}}) + QStringLiteral(" ") +
                    shopTime(open->openedAt) + QStringLiteral(" · ") +
                    money(parseMoney(open->openingFloat), currency_) + QStringLiteral(" ") + s("reg.float"));
    setInk(shift_, themeColorsOrLight().inkSoft);
  }
  // Keyed by the same integers as buttons_. An action missing from this table would look up a null
  // text key.
  const QHash<int, const char*> labels{{int(CardAction::openShift), "register.open"},
                                       {int(CardAction::sell), "shell.till"},
                                       {int(CardAction::cash), "menu.cash"},
                                       {int(CardAction::closeShift), "menu.close"},
                                       {int(CardAction::report), "menu.report"}};
  for (auto it = buttons_.begin(); it != buttons_.end(); ++it) {
    it.value()->setText(buttonLabel(s(labels.value(it.key()))));
    // A button is visible exactly when its action is in the view's list, so the rule for what a
    // register offers lives in the view and not here.
    it.value()->setVisible(std::find(view_.actions.begin(), view_.actions.end(), CardAction(it.key())) !=
                           view_.actions.end());
  }
}

// ---- the screen -----------------------------------------------------------------------------------

ShiftScreen::ShiftScreen(ProviderContainer& container, bool shopManagement, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), shopManagement_(shopManagement), open_(std::move(open)) {
  setObjectName(QStringLiteral("shiftScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  description_ = plainLabel(body, true);
  column->addWidget(description_);
  // Adding one gap to the width makes up for the last card having none after it. At 1048 pixels
  // (1048 + 14) / 354 gives 3 columns, which is exactly 3 cards and 2 gaps; at 1047 it gives 2. A
  // width below one card would give 0, so the result is raised to 1.
  grid_ = new WrapGrid([](int width) { return std::max(1, (width + kGap) / (kCardWidth + kGap)); }, kGap, body);
  column->addWidget(grid_);
  none_ = new EmptyState({}, navIcon(NavIcon::registers, Qt::black));
  noneCard_ = new Panel(none_, {}, body);
  column->addWidget(noneCard_);

  historyEmpty_ = new EmptyState({}, navIcon(NavIcon::shift, Qt::black));
  auto* historyTable = new QWidget;
  auto* tableColumn = new QVBoxLayout(historyTable);
  tableColumn->setContentsMargins(0, 0, 0, 0);
  historyHeader_ = new QWidget(historyTable);
  historyHeader_->setObjectName(QStringLiteral("historyHeader"));
  auto* headerLine = new QHBoxLayout(historyHeader_);
  headerLine->setContentsMargins(0, 0, 0, 6);
  headerLine->setSpacing(12);
  // Column weights in the order of the header texts set by render(); they must agree with the
  // stretches in HistoryRowWidget for headings to stand over their cells.
  const int stretch[] = {12, 14, 14, 10, 10, 10};
  for (int i = 0; i < 6; ++i) {
    QLabel* label = plainLabel(historyHeader_);
    setTextStyle(label, &TextTheme::labelSmall);
    headerLine->addWidget(label, stretch[i]);
    headerLabels_ << label;
  }
  tableColumn->addWidget(historyHeader_);
  auto* divider = new QFrame(historyTable);
  divider->setFrameShape(QFrame::HLine);
  tableColumn->addWidget(divider);
  rows_ = new RowList(historyTable);
  tableColumn->addWidget(rows_);
  pager_ = new Pager(
      1, 1, [this](int page) { setPage(page); }, historyTable);
  tableColumn->addWidget(pager_, 0, Qt::AlignRight);
  historyStates_ = new PageStates(
      historyTable, {.onRetry = [this] { container_.invalidate(sessionsPageProvider); }, .empty = historyEmpty_});
  history_ = new Panel(historyStates_, {.title = QString()}, body);
  column->addWidget(history_);
  column->addStretch(1);

  add_ = new QPushButton;
  add_->setObjectName(QStringLiteral("addRegister"));
  setUiRole(add_, UiRole::filledButton);
  connect(add_, &QPushButton::clicked, this, guarded([this]() -> QCoro::Task<> { return addRegister(); }));
  frame_ = new PageFrame({}, body, {.actions = {add_}, .scroll = true});
  states_ = new PageStates(frame_, {}, this);
  outer->addWidget(states_);

  // Two watches, because followHistory() clears its own on every page change and must not drop the
  // subscriptions to context and access.
  watch_ = new Watch(this, container_);
  historyWatch_ = new Watch(this, container_);
  watch_->on(posContextProvider, [this](const AsyncValue<PosContext>&) { render(); });
  watch_->on(accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { render(); });
  followHistory();
  // The cards may be older than the last change made on another till.
  runDetached(container_.notifier(posContextProvider).reloadRegisters());
}

// Needs both the flag given at construction and the shop.manage right. The value is tested twice,
// once for a missing result and once for an empty optional, so access that is not known yet counts
// as no right.
bool ShiftScreen::canManage() const {
  if (!shopManagement_) return false;
  const AsyncValue<std::optional<ShopAccess>>& access = container_.read(accessProvider);
  const std::optional<ShopAccess>* value = access.valueOrPrevious();
  return value && *value && (*value)->can(QStringLiteral("shop.manage"));
}

// Falls back to BDT while no context has been loaded, so a dialog can be given a currency code in
// any case.
QString ShiftScreen::currency() const {
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  return context ? context->store.currency : QStringLiteral("BDT");
}

int ShiftScreen::historyRows() const { return int(rows_->count()); }

// Reports the state last set by render() as a word; the blank state gives an empty string.
QString ShiftScreen::historyShows() const {
  switch (historyStates_->state()) {
    case PageState::loading:
      return QStringLiteral("loading");
    case PageState::failed:
      return QStringLiteral("failed");
    case PageState::empty:
      return QStringLiteral("empty");
    case PageState::content:
      return QStringLiteral("rows");
    case PageState::blank:
      break;
  }
  return {};
}

// isHidden() tells whether the pager itself was hidden, so the answer does not depend on the
// window being on screen, as isVisible() would.
bool ShiftScreen::pagerShown() const { return historyStates_->state() == PageState::content && !pager_->isHidden(); }

// From page 1, a request for page 1 or 0 is ignored. For page 2 the number is stored first,
// because followHistory() subscribes with page_ and render() reads with it.
void ShiftScreen::setPage(int page) {
  if (page == page_ || page < 1) return;
  page_ = page;
  followHistory();
}

void ShiftScreen::followHistory() {
  // Drops the previous page's subscription; without this, updates to pages no longer shown would
  // keep causing renders.
  historyWatch_->clear();
  historyWatch_->on(sessionsPageProvider(page_), [this](const AsyncValue<api::SessionPageDto>&) { render(); });
}

QCoro::Task<> ShiftScreen::refresh() {
  // The container outlives the screen; the history is invalidated even when the screen went.
  ProviderContainer* container = &container_;
  co_await container->notifier(posContextProvider).reloadRegisters();
  container->invalidate(sessionsPageProvider);
}

// The guard is taken before the dialog, since testing this after the await would be too late if
// the screen was destroyed meanwhile. Nothing is reloaded unless the dialog reports a save.
QCoro::Task<> ShiftScreen::addRegister() {
  QPointer<ShiftScreen> self(this);
  const bool saved = co_await showRegisterDialog(this, container_);
  if (saved && self) co_await refresh();
}

// The register is taken by value because a render during the dialog can overwrite the card's own
// copy.
QCoro::Task<> ShiftScreen::editRegister(api::PosRegisterDto reg) {
  QPointer<ShiftScreen> self(this);
  const bool saved = co_await showRegisterDialog(this, container_, reg);
  if (saved && self) co_await refresh();
}

// Works from the state in its copy of the register throughout. With isActive true it asks with the
// switch-off texts and the danger style, sends false, and then picks the switched-off toast, still
// reading the old value.
QCoro::Task<> ShiftScreen::toggleRegister(api::PosRegisterDto reg) {
  QPointer<ShiftScreen> self(this);
  const PosStrings s = t(this);
  const StringArgs name{{QStringLiteral("name"), reg.name}};
  ConfirmRequest request;
  request.confirmLabel = s(reg.isActive ? "reg.switchOff" : "reg.switchOn");
  request.title = s(reg.isActive ? "reg.switchOffTitle" : "reg.switchOnTitle", name);
  request.body = s(reg.isActive ? "reg.switchOffBody" : "reg.switchOnBody");
  request.danger = reg.isActive;
  const bool confirmed = co_await confirm(this, request);
  if (!confirmed || !self) co_return;
  // Sets just isActive and leaves the remaining fields of the change as constructed.
  api::UpdatePosRegisterDto change;
  change.isActive = !reg.isActive;
  // The local shared pointer keeps the client alive during the request, even if the provider lets
  // go of it.
  const std::shared_ptr<api::AppPosClient> client = container_.read(posApiProvider);
  try {
    co_await sendRegisterChange(client, reg.id, change);
    if (!self) co_return;
    // Reloads before the toast, so the cards have had their update when the message appears. The
    // guard is tested after each await, as either one can outlast the screen.
    co_await refresh();
    if (!self) co_return;
    showToast(this, s(reg.isActive ? "reg.switchedOffToast" : "reg.backOnToast", name), ToastTone::good);
  } catch (const ApiProblem& problem) {
    // Also reached by an ApiProblem raised in the refresh. Other exception types are not caught
    // here and pass to the caller.
    if (self) showProblem(this, problem);
  }
}

QCoro::Task<> ShiftScreen::openShift(api::PosRegisterDto reg) {
  QPointer<ShiftScreen> self(this);
  const std::optional<api::SessionDetailDto> opened = co_await showOpenShift(this, container_, reg, currency());
  // The result is deliberately not used: the cards are reloaded whether or not a shift came back.
  Q_UNUSED(opened);
  if (self) co_await refresh();
}

QCoro::Task<> ShiftScreen::moveCash(api::PosRegisterDto reg) {
  // Cash is recorded against the session in this copy of the register, so without an open session
  // there is nothing to address and the call ends.
  if (!reg.openSession) co_return;
  QPointer<ShiftScreen> self(this);
  const bool recorded = co_await showCashMovement(this, container_, reg.openSession->id, currency());
  if (recorded && self) co_await refresh();
}

QCoro::Task<> ShiftScreen::closeShift(api::PosRegisterDto reg) {
  if (!reg.openSession) co_return;
  QPointer<ShiftScreen> self(this);
  const std::optional<api::SessionDetailDto> closed =
      co_await showCloseShift(this, container_, reg.openSession->id, currency());
  if (!self) co_return;
  // Reloads even when no closed shift was returned, then opens the shift's page if there is one.
  // The id comes from the dialog's result, and self is tested again because the refresh is a
  // further await.
  co_await refresh();
  if (closed && self && open_) open_(Routes::session(closed->id));
}

void ShiftScreen::sell(const api::PosRegisterDto& reg) {
  // The till is pointed at this register before navigating, so the selling page opens with it
  // already chosen.
  container_.notifier(tillProvider).setRegister(reg.id);
  if (open_) open_(QStringLiteral("/pos/sell"));
}

void ShiftScreen::report(const api::PosRegisterDto& reg) {
  // A register without an open session has no shift page to lead to, so the call does nothing.
  if (reg.openSession && open_) open_(Routes::session(reg.openSession->id));
}

// Brings the whole screen in line with the providers and can be run any number of times. It is the
// single callback of both watches, so one pass updates cards and history together.
void ShiftScreen::render() {
  const PosStrings s = t(this);
  const AsyncValue<PosContext>& contextValue = container_.read(posContextProvider);
  const PosContext* context = contextValue.valueOrPrevious();
  // With no context at all the page goes blank and the widgets below are left untouched.
  if (context == nullptr) {
    states_->setState(PageState::blank);
    return;
  }
  const AppColors& colors = themeColorsOrLight();
  const bool manage = canManage();
  frame_->setTitle(s("reg.titleShop"));
  add_->setVisible(manage);
  add_->setText(buttonLabel(s("reg.add")));
  description_->setText(s("reg.description"));
  setInk(description_, colors.inkMuted);

  const CardRights rights{.manage = manage, .drawer = context->canDrawer(), .sell = context->canSell()};
  QSet<QString> present;
  // Cards are kept by register id, so a known register updates its existing card and just a new id
  // creates one. The ids seen are collected to find cards that have dropped out.
  for (const api::PosRegisterDto& reg : context->registers) {
    RegisterCard* card = cards_.value(reg.id);
    if (card == nullptr) {
      card = new RegisterCard(this);
      cards_.insert(reg.id, card);
      grid_->addWidget(card);
    }
    card->setRegister(reg, registerCardView(reg, rights, s), context->store.currency);
    // Needed for a register that left the list and came back: its card was hidden by an earlier
    // pass.
    card->show();
    present.insert(reg.id);
  }
  // A register gone from the list keeps its card hidden: a click on it may be running.
  for (auto it = cards_.begin(); it != cards_.end(); ++it) {
    if (!present.contains(it.key())) it.value()->hide();
  }
  // Done after cards have been added, shown and hidden, so the layout works from the final set.
  grid_->relayout();
  grid_->setVisible(!context->registers.empty());
  noneCard_->setVisible(context->registers.empty());
  none_->setTitle(s("reg.none"));
  none_->setBody(s("reg.noneBody"));
  none_->setIcon(navIcon(NavIcon::registers, colors.brandInk));

  history_->setTitle(s("reg.history"));
  const char* headers[] = {"bar.register", "reg.opened", "reg.closed", "reg.expected", "reg.counted", "reg.difference"};
  for (int i = 0; i < headerLabels_.size(); ++i) {
    headerLabels_[i]->setText(s(headers[i]));
    setInk(headerLabels_[i], colors.inkMuted);
  }
  const AsyncValue<api::SessionPageDto>& page = container_.read(sessionsPageProvider(page_));
  // An error counts as failed just when no load is running. During a retry after an error this
  // test and the next both fail, so the table shows loading; data reloading without an error keeps
  // its rows on screen.
  if (page.hasError() && !page.isLoading()) {
    historyStates_->setState(PageState::failed, page.error());
  } else if (const api::SessionPageDto* data = page.valueOrPrevious(); data && !page.hasError()) {
    if (data->data.empty()) {
      historyEmpty_->setTitle(s("reg.noShifts"));
      historyEmpty_->setBody(s("reg.noShiftsBody"));
      historyEmpty_->setIcon(navIcon(NavIcon::shift, colors.brandInk));
      historyStates_->setState(PageState::empty);
    } else {
      QStringList keys;
      // Keys are collected in the order of the data, which lets the fill function below use its
      // index to find the matching shift.
      for (const api::SessionSummaryDto& row : data->data) keys << row.id;
      const QString currencyCode = context->store.currency;
      const QString openLabel = s("reg.open");
      // The row callbacks capture this copy and the shift id rather than the screen, so they do
      // not depend on its lifetime.
      OpenRoute open = open_;
      rows_->sync<HistoryRowWidget>(
          keys, [](const QString&) { return new HistoryRowWidget; },
          [&](HistoryRowWidget* widget, qsizetype i) {
            const HistoryRow row = historyRow(data->data[std::size_t(i)], currencyCode);
            widget->setRow(row, openLabel, [open, id = row.id] {
              if (open) open(Routes::session(id));
            });
          });
      // If the server reports a limit of 0, a total of 45 is divided into pages by 20 instead,
      // which keeps a zero limit out of the page count.
      const std::int64_t limit = data->limit.toInt64() > 0 ? data->limit.toInt64() : kHistoryLimit;
      const int pages = listPageCount(data->total.toInt64(), limit);
      // With a single page there is nothing to turn to, so the pager is hidden; its numbers are
      // still set.
      pager_->setVisible(pages > 1);
      pager_->setPage(page_, pages);
      historyStates_->setState(PageState::content);
    }
  } else {
    historyStates_->setState(PageState::loading);
  }
  // Set whatever the history's state is, so a failed or loading history stays inside its own panel
  // and the cards remain usable.
  states_->setState(PageState::content);
}

}  // namespace ivrelt

#include "moc_shift_screen.cpp"
