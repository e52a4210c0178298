/*
 * Builds and keeps up one supplier's page. The constructor creates the widgets once, without texts
 * or figures, and render() fills them from the supplier provider, the shop context and the
 * member's access. Each of those three is watched, so a change in one runs render() again over the
 * same widgets. The heading's buttons start detached coroutines that copy the supplier, wait for a
 * dialog or command, and, where something was recorded or saved, ask commands_ to refresh.
 * Navigation goes out through the open_ callback, which may be empty.
 */
#include "features/suppliers/ui/supplier_screen.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/data_table.h"
#include "core/ui/detail_frame.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/page_states.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/ledgers/public/party_ledger_panel.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/suppliers/model/supplier_page.h"
#include "features/suppliers/model/supplier_voucher.h"
#include "features/suppliers/public/supplier_dialog.h"
#include "features/suppliers/ui/supplier_money_dialogs.h"
#include "features/suppliers/ui/supplier_old_dues.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Pixels for each figure card. The cards are fixed at this width, and the flow row they sit in
// lays them out.
constexpr int kSupplierFigureWidth = 240;

// Answers false until access is known: the pointer may be null when nothing has loaded, and the
// loaded optional may itself be empty. An action that needs the permission is therefore withheld
// while loading rather than shown and then taken away.
bool supplierCan(ProviderContainer& container, const char* key) {
  const std::optional<ShopAccess>* access = container.read(accessProvider).valueOrPrevious();
  return access != nullptr && access->has_value() && (*access)->can(QString::fromLatin1(key));
}

// Falls back to BDT when the shop context has not loaded or its store has an empty currency, so
// callers get a usable code in both cases. It reads the container afresh on each call, and the
// watch on posContextProvider redraws the page when the real value arrives.
QString supplierCurrency(ProviderContainer& container) {
  const PosContext* pos = container.read(posContextProvider).valueOrPrevious();
  return pos != nullptr && !pos->store.currency.isEmpty() ? pos->store.currency : QStringLiteral("BDT");
}

// The button gets no text here; render() sets it, so labels follow the current language. The
// object name is fixed and does not depend on that language.
QPushButton* supplierAction(const char* name, UiRole role, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  setUiRole(button, role);
  return button;
}

// Keeps the order of the column specs. Callers pass the same columns the table model was built
// with, so each header stays over its own column.
QStringList supplierHeaders(const PosStrings& s, const std::vector<ColumnSpec>& columns) {
  QStringList out;
  for (const ColumnSpec& c : columns) out << s(c.headerKey);
  return out;
}

}  // namespace

// Order matters in the body: feedback_ and commands_ come first because later parts and callbacks
// use them, and render() comes last because it touches nearly every widget made here. Only
// setup.open is moved from in the initialiser list, so setup.feedback is still good to read below.
SupplierScreen::SupplierScreen(ProviderContainer& container, QString id, Setup setup, QWidget* parent)
    : Live<QWidget>(parent),
      container_(container),
      id_(std::move(id)),
      open_(std::move(setup.open)),
      invalidator_(std::make_unique<ContainerInvalidator>(container)) {
  setObjectName(QStringLiteral("supplierScreen"));
  // A feedback handed in by the caller is used as it is and not owned. Without one, the page makes
  // its own and keeps it in ownFeedback_; either way feedback_ is never null afterwards.
  Feedback* feedback = setup.feedback;
  if (feedback == nullptr) {
    ownFeedback_ = std::make_unique<WidgetFeedback>(this);
    feedback = ownFeedback_.get();
  }
  feedback_ = feedback;
  commands_ = new SupplierCommands(
      {.client = container_.read(posApiProvider), .invalidator = *invalidator_, .feedback = *feedback}, id_, this);

  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // With a resizable body the content is fitted to the viewport's width, so the page scrolls only
  // up and down.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);
  frame_ = new DetailFrame({.onBack =
                                [this] {
                                  if (open_) open_(QStringLiteral("/shop/suppliers"));
                                },
                            // The statement needs the width: beside it the contact would be cut.
                            .twoColumnsFrom = 1360},
                           body);
  column->addWidget(frame_);
  openPartner_ = supplierAction("supplierOpenPartner", UiRole::outlinedButton, body);
  connect(openPartner_, &QPushButton::clicked, this, [this] {
    if (open_) open_(Routes::partner(id_));
  });
  alsoCustomer_ = supplierAction("supplierAlsoCustomer", UiRole::outlinedButton, body);
  connect(alsoCustomer_, &QPushButton::clicked, this, [this] { runDetached(link()); });
  newOrder_ = supplierAction("supplierNewOrder", UiRole::outlinedButton, body);
  connect(newOrder_, &QPushButton::clicked, this, [this] {
    if (open_) open_(supplierNewOrderRoute(id_));
  });
  refund_ = supplierAction("supplierRefund", UiRole::outlinedButton, body);
  connect(refund_, &QPushButton::clicked, this, [this] { runDetached(refundNow()); });
  oldDue_ = supplierAction("supplierOldDue", UiRole::outlinedButton, body);
  connect(oldDue_, &QPushButton::clicked, this, [this] { runDetached(addOldDue()); });
  pay_ = supplierAction("supplierPay", UiRole::filledButton, body);
  connect(pay_, &QPushButton::clicked, this, [this] { runDetached(payNow()); });
  // Holds the Edit and switch on/off entries. Instant popup opens the menu on press, so the button
  // needs no clicked handler; render() fills the menu.
  more_ = new MenuButton(body);
  more_->setObjectName(QStringLiteral("supplierMore"));
  menu_ = new QMenu(more_);
  more_->setMenu(menu_);
  more_->setPopupMode(QToolButton::InstantPopup);
  // The list's order is the order in which the frame receives the actions, not the order they were
  // created in above. The casts give the braced list a single element type, which the loop needs
  // to deduce it.
  for (QWidget* action : {static_cast<QWidget*>(openPartner_), static_cast<QWidget*>(alsoCustomer_),
                          static_cast<QWidget*>(refund_), static_cast<QWidget*>(oldDue_),
                          static_cast<QWidget*>(newOrder_), static_cast<QWidget*>(pay_), static_cast<QWidget*>(more_)})
    frame_->addAction(action);

  auto* figuresBox = new QWidget(body);
  auto* figuresFlow = new FlowRow(14, figuresBox);
  // Three cards, matched by index to the labels and amounts arrays in render(). Another card needs
  // an entry in both arrays, or render() would read past their end.
  for (int i = 0; i < 3; ++i) {
    auto* card = new StatCard(QString(), QString(), std::nullopt, {}, std::nullopt, figuresBox);
    card->setFixedWidth(kSupplierFigureWidth);
    figuresFlow->addWidget(card);
    figures_.push_back(card);
  }
  frame_->mainColumn()->addWidget(figuresBox);
  // An empty holder that reserves the statement's place between the figures and the orders. The
  // statement itself is made by render() once a supplier has loaded, and would otherwise land at
  // the end of the column.
  ledgerHost_ = new QWidget(body);
  auto* ledgerColumn = new QVBoxLayout(ledgerHost_);
  ledgerColumn->setContentsMargins(0, 0, 0, 0);
  frame_->mainColumn()->addWidget(ledgerHost_);

  auto* ordersBody = new QWidget;
  auto* ordersColumn = new QVBoxLayout(ordersBody);
  ordersColumn->setContentsMargins(0, 0, 0, 0);
  orders_ = new TableModel(supplierOrderColumns(), this);
  // A row's key is the purchase order's id, which goes straight into the purchase route when the
  // row is opened.
  ordersTable_ = new DataTable(orders_,
                               {.onOpen =
                                    [this](const QString& order) {
                                      if (open_) open_(Routes::purchase(order));
                                    },
                                .fitRows = true,
                                .rowHeight = 40},
                               ordersBody);
  noOrders_ = plainTextLabel(ordersBody);
  setTextStyle(noOrders_, &TextTheme::bodySmall);
  ordersColumn->addWidget(ordersTable_);
  ordersColumn->addWidget(noOrders_);
  // Made without a parent because it is passed to the orders panel as an action just below.
  allOrders_ = supplierAction("supplierAllOrders", UiRole::textButton, nullptr);
  connect(allOrders_, &QPushButton::clicked, this, [this] {
    if (open_) open_(supplierOrdersRoute(id_));
  });
  ordersPanel_ = new Panel(ordersBody, {.title = QString(), .actions = {allOrders_}}, body);
  frame_->mainColumn()->addWidget(ordersPanel_);
  // After an entry is changed in the panel, this callback refreshes through commands_, the same
  // way the heading's own old due action does.
  oldDues_ = new SupplierOldDuesPanel(
      container_, *feedback_, [this] { commands_->refresh(); }, body);
  frame_->mainColumn()->addWidget(oldDues_);

  auto* paymentsBody = new QWidget;
  auto* paymentsColumn = new QVBoxLayout(paymentsBody);
  paymentsColumn->setContentsMargins(0, 0, 0, 0);
  payments_ = new TableModel(supplierPaymentColumns(), this);
  paymentsTable_ = new DataTable(payments_,
                                 {.fitRows = true,
                                  .rowHeight = 40,
                                  .onCell =
                                      [this](const QString& payment, int column) {
                                        // Only a press in the voucher column prints; presses in
                                        // the payment row's other cells do nothing.
                                        if (column == kSupplierVoucherColumn) runDetached(printVoucher(payment));
                                      }},
                                 paymentsBody);
  noPayments_ = plainTextLabel(paymentsBody);
  setTextStyle(noPayments_, &TextTheme::bodySmall);
  paymentsColumn->addWidget(paymentsTable_);
  paymentsColumn->addWidget(noPayments_);
  paymentsPanel_ = new Panel(paymentsBody, {.title = QString()}, body);
  frame_->mainColumn()->addWidget(paymentsPanel_);

  auto* contactBody = new QWidget;
  auto* contactColumn = new QVBoxLayout(contactBody);
  contactColumn->setContentsMargins(0, 0, 0, 0);
  // Four lines in a fixed order that render() relies on: phone, email, address, note.
  for (int i = 0; i < 4; ++i) {
    auto* line = new ContactLine(QString(), std::nullopt, contactBody);
    contactColumn->addWidget(line);
    contact_.push_back(line);
  }
  contactPanel_ = new Panel(contactBody, {.title = QString()}, body);
  frame_->sideColumn()->addWidget(contactPanel_);
  frame_->mainColumn()->addStretch(1);
  frame_->sideColumn()->addStretch(1);
  column->addStretch(1);
  // Set after the body has its layout and contents, as QScrollArea requires for the widget to show
  // properly. The scroll area owns the body from here on.
  scroll->setWidget(body);

  // Wraps the whole scrolling page, so loading and error states can stand in for it. Retry only
  // invalidates this supplier's provider; the watch below carries the outcome to render().
  states_ = new PageStates(scroll, {.onRetry = [this] { container_.invalidate(supplierProvider(id_)); }}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(states_);

  watch_ = new Watch(this, container_);
  // Supplier data drives the content, the shop context the currency, and access the visible
  // actions. All three lead to the same full render(), which reads current values itself and so
  // ignores the argument it is given.
  watch_->on(
      supplierProvider(id_), [this](const auto&) { render(); }, false);
  watch_->on(
      posContextProvider, [this](const auto&) { render(); }, false);
  watch_->on(
      accessProvider, [this](const auto&) { render(); }, false);
  // The first pass is run directly, so the page shows the present state without waiting for a
  // provider to change. Inside the constructor the call resolves to this class's render().
  render();
}

// Defined here, where Feedback and Invalidator are complete types. The header only
// forward-declares them, and the unique_ptr members need the full types to delete what they hold.
SupplierScreen::~SupplierScreen() = default;

// Null while no value has ever loaded; during a reload or after a failure the previous value may
// still be returned. The pointer refers to state held by the container, so the coroutines below
// copy the supplier before they suspend.
const api::SupplierDetailDto* SupplierScreen::supplier() const {
  const AsyncValue<api::SupplierDetailDto>& value = container_.read(supplierProvider(id_));
  return value.valueOrPrevious();
}

QCoro::Task<> SupplierScreen::edit() {
  // The page may be destroyed while the dialog is open. The guarded pointer turns null then, and
  // it is checked before any member is touched after the wait.
  QPointer<SupplierScreen> self(this);
  const api::SupplierDetailDto* shown = supplier();
  if (shown == nullptr) co_return;
  const api::SupplierDetailDto copy = *shown;
  // The returned supplier serves only as a sign that something was saved. The page does not show
  // it directly but refreshes, so the figures and lists come from the provider.
  const std::optional<api::SupplierDto> saved = co_await showSupplierDialog(this, container_, copy);
  if (!self || !saved) co_return;
  commands_->refresh();
}

// Needs no guarded pointer, because nothing of the page is used once the command returns. The
// result is dropped on purpose.
QCoro::Task<> SupplierScreen::link() {
  const api::SupplierDetailDto* shown = supplier();
  if (shown == nullptr) co_return;
  const api::SupplierDetailDto copy = *shown;
  (void)co_await commands_->linkAsCustomer(copy);
}

// Does nothing before a supplier has loaded. A dialog closed without recording returns false and
// leaves the page as it is, with no refresh.
QCoro::Task<> SupplierScreen::payNow() {
  QPointer<SupplierScreen> self(this);
  const api::SupplierDetailDto* shown = supplier();
  if (shown == nullptr) co_return;
  const api::SupplierDetailDto copy = *shown;
  const bool recorded = co_await showSupplierPayment(this, container_, copy, supplierCurrency(container_));
  if (!self || !recorded) co_return;
  commands_->refresh();
}

QCoro::Task<> SupplierScreen::refundNow() {
  QPointer<SupplierScreen> self(this);
  const api::SupplierDetailDto* shown = supplier();
  if (shown == nullptr) co_return;
  const api::SupplierDetailDto copy = *shown;
  const bool recorded = co_await showSupplierRefund(this, container_, copy, supplierCurrency(container_));
  if (!self || !recorded) co_return;
  commands_->refresh();
}

QCoro::Task<> SupplierScreen::addOldDue() {
  QPointer<SupplierScreen> self(this);
  const api::SupplierDetailDto* shown = supplier();
  if (shown == nullptr) co_return;
  const api::SupplierDetailDto copy = *shown;
  // The nullopt asks for a new entry rather than a correction, and feedback_ sends the dialog's
  // toast through the page's feedback.
  const bool recorded =
      co_await showSupplierOldDue(this, container_, copy, supplierCurrency(container_), std::nullopt, feedback_);
  if (!self || !recorded) co_return;
  commands_->refresh();
}

// The id is taken by value because the table passes a reference that need not outlive the press,
// while the coroutine goes on after it.
QCoro::Task<> SupplierScreen::printVoucher(QString paymentId) {
  QPointer<SupplierScreen> self(this);
  const api::SupplierDetailDto* shown = supplier();
  if (shown == nullptr) co_return;
  const api::SupplierDetailDto copy = *shown;
  // Name and phone are copied out before the wait, since pos points into container state. With no
  // shop context loaded, the voucher gets an empty shop name and no phone.
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  const QString shopName = pos != nullptr ? pos->store.name : QString();
  const std::optional<QString> shopPhone = pos != nullptr ? pos->store.phone : std::nullopt;
  const bool printed = co_await printPaymentVoucher(container_, supplierCurrency(container_), paymentId, shopName,
                                                    shopPhone, copy, t(this));
  // Without a successful print there is no toast from here. Printing changes no supplier data, so
  // no refresh follows either.
  if (!self || !printed) co_return;
  feedback_->toast(t(this)("sf.voucher.printed"), ToastTone::good);
}

// Runs many times over the same widgets, so each step must replace what the last pass left instead
// of adding to it.
void SupplierScreen::render() {
  const PosStrings s = t(this);
  const AsyncValue<api::SupplierDetailDto>& value = container_.read(supplierProvider(id_));
  const PageStateOf<api::SupplierDetailDto> state = pageStateOf(value);
  // Set before the early return, so that loading and error states show even when there is no
  // supplier. The widgets underneath then keep their earlier contents.
  states_->setState(state.state, state.error);
  if (state.value == nullptr) return;
  const api::SupplierDetailDto& sup = *state.value;
  const QString currency = supplierCurrency(container_);
  // The rules for which action is offered sit in one model function, fed with the supplier and two
  // separate permissions. The lines below only apply its answer to each button.
  const SupplierHeadingActions actions =
      supplierHeadingActions(sup, supplierCan(container_, "purchases.manage"), supplierCan(container_, "dues.manage"));

  // The text beside the title appears only for a supplier that is switched off; an active one gets
  // an empty string.
  frame_->setView({.title = sup.name, .meta = sup.isActive ? QString() : s("sf.sup.off")});
  openPartner_->setText(buttonLabel(s("tp.open")));
  openPartner_->setVisible(actions.openPartner);
  alsoCustomer_->setText(buttonLabel(s("tp.alsoCustomer")));
  alsoCustomer_->setVisible(actions.alsoCustomer);
  newOrder_->setText(buttonLabel(s("sf.sup.newOrder")));
  newOrder_->setVisible(actions.newOrder);
  refund_->setText(buttonLabel(s("tp.refund")));
  refund_->setVisible(actions.moneyReceived);
  oldDue_->setText(buttonLabel(s("sf.sup.oldDue")));
  oldDue_->setVisible(actions.oldDue);
  pay_->setText(buttonLabel(s("sf.sup.pay")));
  pay_->setVisible(actions.pay);
  more_->setVisible(actions.more);
  setPlainTip(more_, s("bar.more"));
  // The entries are rebuilt on each pass. Clearing deletes the old actions, which the menu owns,
  // and their connections go with them, so one press never runs twice.
  menu_->clear();
  QAction* editItem = menu_->addAction(s("sf.sup.edit"));
  editItem->setData(QStringLiteral("edit"));
  connect(editItem, &QAction::triggered, this, [this] { runDetached(edit()); });
  QAction* toggle = menu_->addAction(s(sup.isActive ? "sf.sup.switchOff" : "sf.sup.switchOn"));
  toggle->setData(QStringLiteral("toggle"));
  // Looks the supplier up again at the press. Capturing sup would leave a reference to a value
  // that a later load may have replaced.
  connect(toggle, &QAction::triggered, this, [this] {
    if (const api::SupplierDetailDto* shown = supplier()) runDetached(commands_->toggleActive(*shown));
  });

  // Both arrays follow the card order: card 0 shows the balance, card 1 the purchased total and
  // card 2 the paid total.
  const char* labels[] = {"sf.sup.youOwe", "sf.sup.received", "sf.sup.paid"};
  const QString amounts[] = {sup.balance, sup.purchasedTotal, sup.paidTotal};
  for (std::size_t i = 0; i < figures_.size(); ++i) {
    figures_[i]->setLabel(s(labels[i]));
    figures_[i]->setValue(money(amounts[i], currency));
  }
  // Later passes skip this, so the statement is not rebuilt on each refresh.
  if (ledger_ == nullptr) {
    // Made once the supplier is known: the statement is headed by the supplier's name.
    ledger_ = new PartyLedgerPanel(
        container_,
        {.party = LedgerParty::supplier, .partyId = id_, .currency = currency, .partyName = sup.name, .open = open_},
        ledgerHost_);
    ledgerHost_->layout()->addWidget(ledger_);
  }

  contactPanel_->setTitle(s("sf.sup.contact"));
  contact_[0]->setLabel(s("sf.sup.phone"));
  contact_[0]->setValue(sup.phone);
  contact_[1]->setLabel(s("sf.sup.email"));
  contact_[1]->setValue(sup.email);
  contact_[2]->setLabel(s("sf.sup.address"));
  contact_[2]->setValue(sup.address);
  // A missing note and one of blanks alone both count as none: a note of three spaces trims to
  // empty and hides the line. The other three lines are not hidden here.
  const bool hasNote = sup.note && !sup.note->trimmed().isEmpty();
  contact_[3]->setLabel(s("sf.sup.note"));
  contact_[3]->setValue(sup.note);
  contact_[3]->setVisible(hasNote);

  ordersPanel_->setTitle(s("sf.sup.recentOrders"));
  allOrders_->setText(buttonLabel(s("sf.sup.allOrders")));
  orders_->setHeaders(supplierHeaders(s, supplierOrderColumns()));
  // The row builder captures locals by reference, so it is good only during this call. The table
  // and the empty line then get opposite visibility, so exactly one of them is meant to show.
  orders_->setRowsOf(sup.purchaseOrders,
                     [&](const api::PurchaseOrderDto& order) { return supplierOrderRow(s, order, currency); });
  ordersTable_->setVisible(!sup.purchaseOrders.empty());
  noOrders_->setText(s("sf.sup.noOrders"));
  noOrders_->setVisible(sup.purchaseOrders.empty());
  setInk(noOrders_, &AppColors::inkMuted);

  // Editing old dues hangs on the purchases permission, and it is passed again on every pass so
  // that a change in access reaches the panel.
  oldDues_->setSupplier(sup, currency, supplierCan(container_, "purchases.manage"));
  // The first old due is added from the heading: an empty panel says nothing.
  oldDues_->setVisible(!sup.oldDues.empty());

  paymentsPanel_->setTitle(s("sf.sup.payments"));
  payments_->setHeaders(supplierHeaders(s, supplierPaymentColumns()));
  // Same pattern as the orders above: rows are replaced from the supplier's list, and an empty
  // list swaps the table for a line of text.
  payments_->setRowsOf(sup.payments,
                       [&](const api::SupplierPaymentDto& p) { return supplierPaymentRow(s, p, currency); });
  paymentsTable_->setVisible(!sup.payments.empty());
  noPayments_->setText(s("sf.sup.noPayments"));
  noPayments_->setVisible(sup.payments.empty());
  setInk(noPayments_, &AppColors::inkMuted);
}

}  // namespace ivrelt

#include "moc_supplier_screen.cpp"
