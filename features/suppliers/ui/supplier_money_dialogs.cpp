/*
 * Takes a payment to a supplier or a refund from one in two modal dialogs built on the same
 * helpers. In both, form() gathers the draft and the combo boxes into a plain form, refresh
 * derives visibility and the button from it, and the button's coroutine turns it into a keyed
 * request. A stored answer sets the recorded flag before the dialog closes. The show functions
 * open a dialog through showMoneyDialog, which waits for it to finish and hands that flag back to
 * the caller.
 */
#include "features/suppliers/ui/supplier_money_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <utility>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/ui/feedback.h"
#include "core/ui/form_rows.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kMoneyDialogWidth = 460;

// Lists the registers that have an open session, the only ones offered as a cash drawer. Without a
// shop context the list is empty and the dialog still opens.
std::vector<api::PosRegisterDto> openRegisters(ProviderContainer& container) {
  std::vector<api::PosRegisterDto> out;
  const PosContext* pos = container.read(posContextProvider).valueOrPrevious();
  if (pos == nullptr) return out;
  for (const api::PosRegisterDto& r : pos->registers)
    if (r.openSession) out.push_back(r);
  return out;
}

// Fixes the width at 508, which leaves 460 for the fields between side margins of 24.
QVBoxLayout* moneyDialogColumn(QDialog* dialog) {
  dialog->setModal(true);
  dialog->setFixedWidth(kMoneyDialogWidth + 48);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 24, 24, 16);
  column->setSpacing(10);
  return column;
}

QLabel* moneyDialogLabel(QWidget* parent) {
  QLabel* label = plainTextLabel(parent);
  setTextStyle(label, &TextTheme::labelMedium);
  return label;
}

// Gives nothing both for a box with no selection, where the index is -1, and for an entry with
// empty data, such as the leading "none" entry of the payment's drawer and order boxes. Callers
// therefore need not tell the two apart.
std::optional<QString> chosenData(const QComboBox* box) {
  const QString value = box->currentData().toString();
  if (box->currentIndex() < 0 || value.isEmpty()) return std::nullopt;
  return value;
}

// Works for either dialog because it relies only on recorded() and on what QDialog provides. The
// dialog must come from the heap, since it deletes itself on close.
template <class Dialog>
QCoro::Task<bool> showMoneyDialog(QWidget* over, Dialog* dialog) {
  auto answer = std::make_unique<DialogAnswer>();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Guards against the coroutine's frame being gone, with the answer object in it, when the dialog
  // finishes later.
  QPointer<DialogAnswer> carrier(answer.get());
  auto recorded = std::make_shared<bool>(false);
  // Cancelling also emits finished, so the waiting caller resumes then as well and gets false. The
  // flag is read here, while the dialog still exists, and kept in shared storage for the return.
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, carrier, recorded](int) {
    *recorded = dialog->recorded();
    if (carrier) emit carrier->answered(*recorded);
  });
  (void)over;
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return bool(*recorded);
}

// Sets only the sender, so these writes use the default handling of an answer and do not parse it
// into a model.
KeyedWrite moneyWrite(ProviderContainer& container) {
  KeyedWrite write;
  write.send = keyedSender(container.read(posApiProvider)->httpClient());
  return write;
}

}  // namespace

SupplierPayDialog::SupplierPayDialog(QWidget* parent, ProviderContainer& container, api::SupplierDetailDto supplier,
                                     QString currency)
    : FormDialog(parent), container_(container), supplier_(std::move(supplier)), currency_(std::move(currency)) {
  setObjectName(QStringLiteral("supplierPayDialog"));
  useKeyPrefix(QStringLiteral("supplier-pay-"));
  // The fields are added before the rows that refer to them by key.
  draft_.addField(QStringLiteral("amount"), "");
  draft_.addField(QStringLiteral("note"), "");
  QVBoxLayout* column = moneyDialogColumn(this);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  amount_ = new FormRow(&draft_, QStringLiteral("amount"), {}, this);
  amount_->input()->setValidator(moneyInputValidator());
  amount_->input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  column->addWidget(amount_);
  methodLabel_ = moneyDialogLabel(this);
  method_ = new QComboBox(this);
  method_->setObjectName(QStringLiteral("payMethod"));
  // Entries are added without text, which render supplies in the current language. Entry i has to
  // stay the i-th value of valuesDefined(), because form() and render() both look the method up by
  // position.
  for (const api::SupplierPaymentInputDtoMethod& m : api::SupplierPaymentInputDtoMethod::valuesDefined())
    method_->addItem(QString(), m.index());
  column->addWidget(methodLabel_);
  column->addWidget(method_);
  previousHint_ = plainTextLabel(this);
  previousHint_->setWordWrap(true);
  column->addWidget(previousHint_);
  drawerLabel_ = moneyDialogLabel(this);
  drawer_ = new QComboBox(this);
  drawer_->setObjectName(QStringLiteral("payDrawer"));
  // A leading entry with empty data means the money does not come from a drawer; chosenData reads
  // it as nothing.
  drawer_->addItem(QString(), QString());
  // Taken once at opening: a register opened while the dialog is up does not appear in the list.
  for (const api::PosRegisterDto& r : openRegisters(container_)) drawer_->addItem(r.name, r.id);
  drawerHint_ = plainTextLabel(this);
  drawerHint_->setWordWrap(true);
  column->addWidget(drawerLabel_);
  column->addWidget(drawer_);
  column->addWidget(drawerHint_);
  orderLabel_ = moneyDialogLabel(this);
  order_ = new QComboBox(this);
  order_->setObjectName(QStringLiteral("payOrder"));
  // The same kind of leading entry, here for a payment that is not tied to an order.
  order_->addItem(QString(), QString());
  for (const api::PurchaseOrderDto& o : payableOrders(supplier_)) order_->addItem(o.number, o.id);
  column->addWidget(orderLabel_);
  column->addWidget(order_);
  note_ = new FormRow(&draft_, QStringLiteral("note"), {.maxLength = kSupplierPayNoteMax}, this);
  column->addWidget(note_);
  tail_ = new DialogTail(this, QStringLiteral("payCancel"), QStringLiteral("payAction"));
  column->addWidget(tail_);
  guardClose(&draft_, tail_);
  tail_->triggerOnEnter(amount_->input());
  // activated fires for a choice by the user and not for changes made in code. The box already
  // holds the new index at that point, so form().method below is the method just picked.
  connect(method_, &QComboBox::activated, this, [this] {
    // Old software's settlement starts from what is owed, never over what was typed.
    draft_.setText(QStringLiteral("amount"),
                   payAmountOnMethod(draft_.text(QStringLiteral("amount")), form().method, supplier_.balance));
    // Called even though setting the text may already have refreshed: when the amount stays as it
    // was, the hint and the drawer still have to follow the new method.
    refresh();
  });
  connect(drawer_, &QComboBox::activated, this, [this] { refresh(); });
  connect(&draft_, &FormDraft::changed, this, [this] { refresh(); });
  render();
  // Puts the cursor in the amount, the one field that has to be filled before the button works.
  amount_->input()->setFocus();
}

// Reads the drawer even while refresh hides it, so a chosen drawer is kept when the user switches
// away from cash and back.
SupplierPayForm SupplierPayDialog::form() const {
  SupplierPayForm f;
  f.amount = draft_.text(QStringLiteral("amount"));
  // A box without a selection reports -1, which would become a huge index once cast; the lower
  // bound turns it into the first method.
  f.method = api::SupplierPaymentInputDtoMethod::valuesDefined()[std::size_t(std::max(0, method_->currentIndex()))];
  f.registerId = chosenData(drawer_);
  f.orderId = chosenData(order_);
  f.note = draft_.text(QStringLiteral("note"));
  return f;
}

void SupplierPayDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("sf.sup.payTitle", {{QStringLiteral("name"), supplier_.name}}));
  header_->setBody(s("sf.sup.youOwe") + QStringLiteral(": ") + money(supplier_.balance, currency_));
  amount_->setLabel(s("sf.sup.amount") + QStringLiteral(" (") + currencySymbol(currency_) + u')');
  methodLabel_->setText(s("sf.sup.paidBy"));
  const std::vector<api::SupplierPaymentInputDtoMethod> methods = api::SupplierPaymentInputDtoMethod::valuesDefined();
  // Only the texts are replaced and the entries stay, so a change of language keeps the user's
  // choice.
  for (int i = 0; i < method_->count(); ++i)
    method_->setItemText(i, supplierMethodLabel(s, paymentMethodValue(methods[std::size_t(i)])));
  previousHint_->setText(s("sf.sup.previousHint"));
  setInk(previousHint_, &AppColors::inkMuted);
  drawerLabel_->setText(s("sf.sup.fromDrawer"));
  drawerHint_->setText(s("sf.sup.fromDrawerHint"));
  setInk(drawerHint_, &AppColors::inkMuted);
  drawer_->setItemText(0, s("sf.sup.notFromDrawer"));
  orderLabel_->setText(s("sf.sup.againstOrder"));
  order_->setItemText(0, s("sf.sup.noOrder"));
  note_->setLabel(s("sf.sup.note"));
  refresh();
}

// Derives everything that depends on the current input: which rows show, the button's text and
// whether it can be pressed. It is run on each change of draft, method or drawer, and after a
// write.
void SupplierPayDialog::refresh() {
  const PosStrings s = t(this);
  const SupplierPayForm f = form();
  const bool cash = f.method == api::SupplierPaymentInputDtoMethod::cash;
  previousHint_->setVisible(f.method == api::SupplierPaymentInputDtoMethod::previous);
  drawerLabel_->setVisible(cash);
  drawer_->setVisible(cash);
  drawerHint_->setVisible(cash);
  // The leading entry counts too: with no payable order the count is 1 and the row is hidden, with
  // two it is 3 and the row shows.
  const bool orders = order_->count() > 1;
  orderLabel_->setVisible(orders);
  order_->setVisible(orders);
  tail_->setLabels(s("desk.cancel"), payButtonLabel(s, f, currency_));
  // A frozen dialog stays pressable even if the amount no longer parses, since the retry has to
  // remain possible.
  const bool ready = frozen() || payAmount(f.amount).has_value();
  tail_->setAction(ready ? BusyButton::Action([this] { return pay(); }) : BusyButton::Action());
  // Hidden rows free space, so the dialog is resized to fit; before it is first shown there is
  // nothing on screen to adjust.
  if (isVisible()) adjustSize();
}

// Sends the payment and closes on success. The form is read once before the wait, so the check and
// the request are made from the same values.
QCoro::Task<> SupplierPayDialog::pay() {
  QPointer<SupplierPayDialog> self(this);
  const SupplierPayForm f = form();
  if (!frozen() && !payAmount(f.amount)) co_return;
  const KeyedRequest made = payRequest(supplier_.id, f);
  const std::optional<Json> stored = co_await attemptWrite(moneyWrite(container_), made);
  // The dialog may have been destroyed during the write; nothing of it may be used past this point
  // if so.
  if (!self) co_return;
  refresh();
  // No stored answer leaves the dialog open with recorded_ still false.
  if (!stored) co_return;
  // Set before accept, because the finished handler reads it while the dialog closes; set later,
  // the caller would be told false.
  recorded_ = true;
  draft_.markSaved();
  accept();
}

// Differs from the payment in that the amount is prefilled from the balance, there is no note or
// order, and a drawer has to be picked without a default.
SupplierRefundDialog::SupplierRefundDialog(QWidget* parent, ProviderContainer& container,
                                           api::SupplierDetailDto supplier, QString currency)
    : FormDialog(parent), container_(container), supplier_(std::move(supplier)), currency_(std::move(currency)) {
  setObjectName(QStringLiteral("supplierRefundDialog"));
  useKeyPrefix(QStringLiteral("supplier-refund-"));
  // The prefill is the loaded value: an untouched dialog closes without asking.
  draft_.addField(QStringLiteral("amount"), refundPrefill(supplier_.balance).toStdString());
  QVBoxLayout* column = moneyDialogColumn(this);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  amount_ = new FormRow(&draft_, QStringLiteral("amount"), {}, this);
  amount_->input()->setValidator(moneyInputValidator());
  amount_->input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  column->addWidget(amount_);
  methodLabel_ = moneyDialogLabel(this);
  method_ = new QComboBox(this);
  method_->setObjectName(QStringLiteral("refundMethod"));
  for (const api::SupplierRefundInputDtoMethod& m : api::SupplierRefundInputDtoMethod::valuesDefined())
    method_->addItem(QString(), m.index());
  column->addWidget(methodLabel_);
  column->addWidget(method_);
  drawerLabel_ = moneyDialogLabel(this);
  drawer_ = new QComboBox(this);
  drawer_->setObjectName(QStringLiteral("refundDrawer"));
  for (const api::PosRegisterDto& r : openRegisters(container_)) drawer_->addItem(r.name, r.id);
  // Qt selects the first entry when a box is filled, so the selection is removed again. No drawer
  // is then named until the user picks one, and chosenData returns nothing meanwhile.
  drawer_->setCurrentIndex(-1);
  drawer_->setPlaceholderText(QStringLiteral("\u2014"));
  column->addWidget(drawerLabel_);
  column->addWidget(drawer_);
  tail_ = new DialogTail(this, QStringLiteral("refundCancel"), QStringLiteral("refundAction"));
  column->addWidget(tail_);
  guardClose(&draft_, tail_);
  tail_->triggerOnEnter(amount_->input());
  connect(method_, &QComboBox::activated, this, [this] { refresh(); });
  connect(drawer_, &QComboBox::activated, this, [this] { refresh(); });
  connect(&draft_, &FormDraft::changed, this, [this] { refresh(); });
  render();
  amount_->input()->setFocus();
}

SupplierRefundForm SupplierRefundDialog::form() const {
  SupplierRefundForm f;
  f.amount = draft_.text(QStringLiteral("amount"));
  f.method = api::SupplierRefundInputDtoMethod::valuesDefined()[std::size_t(std::max(0, method_->currentIndex()))];
  f.registerId = chosenData(drawer_);
  return f;
}

void SupplierRefundDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("tp.refundTitle", {{QStringLiteral("name"), supplier_.name}}));
  // The balance is negated for display: a balance of -250 is shown as 250 to be handed back.
  header_->setBody(s("tp.refundBody", {{QStringLiteral("amount"), money(-parseMoney(supplier_.balance), currency_)}}));
  amount_->setLabel(s("tp.amount") + QStringLiteral(" (") + currencySymbol(currency_) + u')');
  methodLabel_->setText(s("tp.receivedBy"));
  const std::vector<api::SupplierRefundInputDtoMethod> methods = api::SupplierRefundInputDtoMethod::valuesDefined();
  for (int i = 0; i < method_->count(); ++i)
    method_->setItemText(i, supplierMethodLabel(s, refundMethodValue(methods[std::size_t(i)])));
  drawerLabel_->setText(s("tp.intoDrawer"));
  refresh();
}

void SupplierRefundDialog::refresh() {
  const PosStrings s = t(this);
  const SupplierRefundForm f = form();
  const bool cash = f.method == api::SupplierRefundInputDtoMethod::cash;
  drawerLabel_->setVisible(cash);
  drawer_->setVisible(cash);
  tail_->setLabels(s("desk.cancel"), s("tp.refund"));
  // Readiness is judged against the balance as well as the form, unlike the payment, which looks
  // at the amount alone.
  const bool ready = frozen() || refundReady(f, supplier_.balance);
  tail_->setAction(ready ? BusyButton::Action([this] { return submit(); }) : BusyButton::Action());
}

// Follows the same steps as the payment, with a confirmation shown on success before the dialog
// closes.
QCoro::Task<> SupplierRefundDialog::submit() {
  QPointer<SupplierRefundDialog> self(this);
  const SupplierRefundForm f = form();
  if (!frozen() && !refundReady(f, supplier_.balance)) co_return;
  const KeyedRequest made = refundRequest(supplier_.id, f);
  const std::optional<Json> stored = co_await attemptWrite(moneyWrite(container_), made);
  if (!self) co_return;
  refresh();
  if (!stored) co_return;
  recorded_ = true;
  draft_.markSaved();
  // A frozen retry gets past the check above without a valid amount, so the parsed value can be
  // missing here and falls back to zero in the message.
  const std::optional<Decimal> amount = payAmount(f.amount);
  // Shown on the parent, because this dialog is about to close and would take the message with it.
  showToast(parentWidget(),
            t(this)("tp.refundDone", {{QStringLiteral("amount"), money(amount.value_or(Decimal()), currency_)}}),
            ToastTone::good);
  accept();
}

QCoro::Task<bool> showSupplierPayment(QWidget* over, ProviderContainer& container, api::SupplierDetailDto supplier,
                                      QString currency) {
  if (over == nullptr) co_return false;
  // The window is the parent rather than the widget itself. Supplier and currency are moved in, so
  // the dialog keeps its own copy while it is open.
  auto* dialog = new SupplierPayDialog(over->window(), container, std::move(supplier), std::move(currency));
  const bool recorded = co_await showMoneyDialog(over, dialog);
  co_return recorded;
}

// The dialog announces a successful refund itself; a payment shows no message here, so its caller
// has just the returned flag to go by.
QCoro::Task<bool> showSupplierRefund(QWidget* over, ProviderContainer& container, api::SupplierDetailDto supplier,
                                     QString currency) {
  if (over == nullptr) co_return false;
  auto* dialog = new SupplierRefundDialog(over->window(), container, std::move(supplier), std::move(currency));
  const bool recorded = co_await showMoneyDialog(over, dialog);
  co_return recorded;
}

}  // namespace ivrelt

#include "moc_supplier_money_dialogs.cpp"
