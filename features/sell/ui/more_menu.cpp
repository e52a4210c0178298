/*
 * Fills the till's More menu each time it opens and carries out the chosen entry. The screen hands
 * in context, till and register through setValues; facts reduces them to flags, moreRows turns
 * those into rows, and fill makes one action per row that leads to run. Entries then call an
 * action given by the screen or start a dialog as a detached coroutine. The coroutines outlive the
 * click, so they check what still exists before touching the menu again.
 */
#include "features/sell/ui/more_menu.h"

#include <QAction>
#include <QMenu>

#include "app/router/router_provider.h"
#include "core/async/async.h"
#include "core/payments_in_flight.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/sell/ui/shortcuts_dialog.h"
#include "features/sell/ui/till_key_filter.h"
#include "features/shifts/public/shift_dialogs.h"
#include "features/till/public/till_controller.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Gives each entry a fixed object name, independent of the translated label. The switch has no
// default, so a compiler that checks enum switches can point out a new entry without a name.
const char* moreMenuName(MoreEntry entry) {
  switch (entry) {
    case MoreEntry::exchange:
      return "moreExchange";
    case MoreEntry::hold:
      return "moreHold";
    case MoreEntry::saveQuote:
      return "moreSaveQuote";
    case MoreEntry::quotes:
      return "moreQuotes";
    case MoreEntry::clear:
      return "moreClear";
    case MoreEntry::cash:
      return "moreCash";
    case MoreEntry::noSale:
      return "moreNoSale";
    case MoreEntry::fullscreen:
      return "moreFullscreen";
    case MoreEntry::keys:
      return "moreKeys";
    case MoreEntry::report:
      return "moreReport";
    case MoreEntry::close:
      return "moreClose";
  }
  return "";
}

// The screen's own open action wins over the app's router. With neither present, nothing happens.
void moreMenuNavigate(const MoreMenu::Actions& actions, ProviderContainer& container, const QString& location) {
  if (actions.open) {
    actions.open(location);
  } else if (const std::shared_ptr<Router> router = container.read(routerProvider)) {
    router->go(location);
  }
}

}  // namespace

MoreMenu::MoreMenu(ProviderContainer& container, Actions actions, QWidget* parent)
    : Live<QToolButton>(parent), container_(container), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("tillMoreButton"));
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // A click opens the menu straight away; the button has no action of its own.
  setPopupMode(QToolButton::InstantPopup);
  setUiRole(this, UiRole::outlinedButton);
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("tillMoreMenu"));
  menu_->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; }"));
  setMenu(menu_);
  // Built as it opens, from the values of the screen's last build.
  connect(menu_, &QMenu::aboutToShow, this, &MoreMenu::fill);
  render();
}

// Only stores the values. A menu already open keeps its rows until it next opens, while run reads
// the newer values at the click.
void MoreMenu::setValues(std::optional<PosContext> context, TillState till, std::optional<api::PosRegisterDto> reg) {
  context_ = std::move(context);
  till_ = std::move(till);
  register_ = std::move(reg);
}

// A missing context or register counts as false: without a context both canRefund and canDrawer
// are off, and a register without an open session gives no open shift.
MoreFacts MoreMenu::facts() const {
  MoreFacts f;
  f.openShift = register_ && register_->openSession.has_value();
  f.canRefund = context_ && context_->canRefund();
  f.canDrawer = context_ && context_->canDrawer();
  f.panel = till_.panel;
  f.exchangeDraft = till_.exchange.has_value();
  f.addToDraft = till_.addTo.has_value();
  f.online = till_.online;
  f.billHasLines = !till_.cart.lines.isEmpty();
  return f;
}

QString MoreMenu::labelOf(MoreEntry entry) const {
  const PosStrings s = t(this);
  switch (entry) {
    case MoreEntry::exchange:
      return QStringLiteral("\u21C4 ") + s("bar.exchange");
    case MoreEntry::hold:
      return s("bill.hold") + QStringLiteral(" (F8)");
    case MoreEntry::saveQuote:
      // A cart that came with a quotation updates it; any other cart saves a new one.
      return s(till_.cart.quotation ? "quote.update" : "quote.save");
    case MoreEntry::quotes:
      return s("quote.open");
    case MoreEntry::clear:
      return s("bill.clear");
    case MoreEntry::cash:
      return s("menu.cash");
    case MoreEntry::noSale:
      return s("menu.noSale");
    case MoreEntry::fullscreen:
      return s("menu.fullscreen") + QStringLiteral(" (F11)");
    case MoreEntry::keys:
      return QStringLiteral("\u2328 ") + s("keys.title") + QStringLiteral(" (?)");
    case MoreEntry::report:
      return s("menu.report");
    case MoreEntry::close:
      return s("menu.close");
  }
  return {};
}

void MoreMenu::fill() {
  // Clearing deletes the actions the menu owns, and their connections go with them, so repeated
  // openings don't pile up rows or handlers.
  menu_->clear();
  const AppColors& colors = themeColorsOrLight();
  for (const MoreRow& row : moreRows(facts())) {
    if (row.dividerBefore) menu_->addSeparator();
    QAction* action = menu_->addAction(buttonLabel(labelOf(row.entry)));
    action->setObjectName(QString::fromLatin1(moreMenuName(row.entry)));
    bool enabled = row.enabled;
    // The facts don't tell whether the screen supplied the quotation actions, so the row's own
    // enabled flag is narrowed here.
    if (row.entry == MoreEntry::saveQuote && !actions_.saveQuotation) enabled = false;
    if (row.entry == MoreEntry::quotes && !actions_.openQuotations) enabled = false;
    action->setEnabled(enabled);
    if (row.entry == MoreEntry::fullscreen) action->setIcon(glyphIcon(Glyph::fullscreen, colors.inkSoft, 18));
    if (row.entry == MoreEntry::close) action->setIcon(glyphIcon(Glyph::signOut, colors.bad, 18));
    // Copied because the rows live only for this loop, while the handler runs later.
    const MoreEntry entry = row.entry;
    connect(action, &QAction::triggered, this, guarded([this, entry] { run(entry); }));
  }
}

// Covers only the button itself; the entries take their language and icon colours in fill.
void MoreMenu::render() {
  const PosStrings s = t(this);
  setText(buttonLabel(s("bar.more")));
  setToolTip(s("bar.more"));
  setIcon(glyphIcon(Glyph::moreVertical, themeColorsOrLight().inkSoft, 18));
}

void MoreMenu::run(MoreEntry entry) {
  // Calling an empty std::function throws, so an action the screen left out is skipped.
  const auto call = [](const std::function<void()>& action) {
    if (action) action();
  };
  // Empty without a register or an open session. Cash movement, report and close then start
  // nothing, even if the click reaches here after the shift ended.
  const std::optional<QString> shiftId =
      register_ && register_->openSession ? std::optional(register_->openSession->id) : std::nullopt;
  const QString currency = context_ ? context_->store.currency : QStringLiteral("BDT");
  switch (entry) {
    case MoreEntry::exchange:
      // No code is passed, so the exchange opens without a bill chosen beforehand.
      if (actions_.openExchange) actions_.openExchange(std::nullopt);
      break;
    case MoreEntry::hold:
      call(actions_.hold);
      break;
    case MoreEntry::saveQuote:
      call(actions_.saveQuotation);
      break;
    case MoreEntry::quotes:
      call(actions_.openQuotations);
      break;
    case MoreEntry::clear:
      runDetached(clearBill());
      break;
    case MoreEntry::cash:
      if (shiftId) runDetached(cashMovement(*shiftId, currency));
      break;
    case MoreEntry::noSale:
      // Needs a register but no open shift. The dialog takes an offline flag, hence the inverted
      // online value.
      if (register_) runDetached(showNoSale(this, container_, !till_.online, register_->id));
      break;
    case MoreEntry::fullscreen:
      // The screen's own toggle comes first; otherwise the shared one is used.
      if (actions_.toggleFullscreen) {
        actions_.toggleFullscreen();
      } else {
        runDetached(toggleFullscreen(this, container_));
      }
      break;
    case MoreEntry::keys:
      runDetached(showShortcuts(this));
      break;
    case MoreEntry::report:
      if (shiftId) moreMenuNavigate(actions_, container_, Routes::session(*shiftId));
      break;
    case MoreEntry::close:
      // The answer of a sale still out belongs to this shift: as a switch, no close meanwhile.
      if (container_.read(paymentsInFlightProvider)->any()) {
        showToast(window(), t(this)("shift.stillSending"), ToastTone::bad);
        break;
      }
      if (shiftId) runDetached(closeShift(*shiftId, currency));
      break;
  }
}

QCoro::Task<> MoreMenu::clearBill() {
  const QPointer<MoreMenu> self(this);
  const PosStrings s = t(this);
  ConfirmRequest request{
      .confirmLabel = s("bill.clear"), .title = s("bill.clearTitle"), .body = s("bill.clearBody"), .danger = true};
  const bool yes = co_await confirm(this, std::move(request));
  // The menu may have been destroyed while the question was open, so self is checked before any
  // member is read. The panel is then read from the provider, since till_ holds only what the
  // screen last gave.
  if (!yes || !self) co_return;
  // Only the bill panel's bill is cleared; a payment started meanwhile keeps it.
  if (container_.read(tillProvider).panel != TillPanel::bill) co_return;
  container_.notifier(tillProvider).clearBill();
}

QCoro::Task<> MoreMenu::cashMovement(QString shiftId, QString currency) {
  // The container outlives the menu; nothing of the menu is touched after the dialog.
  ProviderContainer& container = container_;
  const bool moved = co_await showCashMovement(this, container, std::move(shiftId), std::move(currency));
  // Registers are reloaded only when a movement was made; a cancelled dialog costs no request.
  if (moved) co_await container.notifier(posContextProvider).reloadRegisters();
}

QCoro::Task<> MoreMenu::closeShift(QString shiftId, QString currency) {
  // Navigation uses actions_, a member of the menu, so after the dialog it happens only if the
  // menu still exists. A dialog that returns no closed session leaves the cashier on the current
  // page.
  const QPointer<MoreMenu> self(this);
  ProviderContainer& container = container_;
  const std::optional<api::SessionDetailDto> closed =
      co_await showCloseShift(this, container, std::move(shiftId), std::move(currency));
  if (closed && self) moreMenuNavigate(actions_, container, Routes::session(closed->id));
}

}  // namespace ivrelt

#include "moc_more_menu.cpp"
