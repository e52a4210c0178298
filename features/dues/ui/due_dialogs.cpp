/*
 * Shows the two modal dialogs that record a due payment or correct a due, and tells the caller
 * whether something was recorded. showDuePayment and showDueAdjust create a dialog and wait in
 * showDueDialog until it finishes. Inside a dialog, render() sets the texts and ends in refresh(),
 * which runs again on input and decides whether the main button has an action. That action builds
 * the request from form(), sends it through attemptWrite and, on success, sets recorded_ before
 * accept(), because the flag is read as the dialog finishes.
 */
#include "features/dues/ui/due_dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <utility>

#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/ui/feedback.h"
#include "core/ui/form_rows.h"
#include "core/ui/list_frame.h"
#include "core/ui/plain_text.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kDueDialogWidth = 460;
const QString kDueAmount = QStringLiteral("amount");
const QString kDueNote = QStringLiteral("note");
const QString kDueReason = QStringLiteral("reason");
const QString kDueAddValue = QStringLiteral("add");

QVBoxLayout* dueDialogColumn(QDialog* dialog) {
  dialog->setModal(true);
  // The 48 is the left and right margin of 24 each, which leaves the content the full 460.
  dialog->setFixedWidth(kDueDialogWidth + 48);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 24, 24, 16);
  column->setSpacing(10);
  return column;
}

QLabel* dueDialogLabel(QWidget* parent) {
  QLabel* label = plainTextLabel(parent);
  setTextStyle(label, &TextTheme::labelMedium);
  return label;
}

// Opens the dialog and waits for its end without blocking. It is a template because recorded()
// belongs to the two dialog classes and not to QDialog. The dialog deletes itself on close, so its
// result is copied into a shared flag while it still exists, and the coroutine reads that copy
// afterwards.
template <class Dialog>
QCoro::Task<bool> showDueDialog(Dialog* dialog) {
  auto answer = std::make_unique<DialogAnswer>();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The carrier belongs to the coroutine. Should the coroutine be destroyed while the dialog is
  // still open, this pointer turns null and the handler emits nothing.
  QPointer<DialogAnswer> carrier(answer.get());
  auto recorded = std::make_shared<bool>(false);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, carrier, recorded](int) {
    *recorded = dialog->recorded();
    if (carrier) emit carrier->answered(*recorded);
  });
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return bool(*recorded);
}

}  // namespace

// drawers_ is made from context_ and methods_ from drawers_, so the class must declare them in
// that order: members are initialised as declared, not as listed here. An empty shop currency
// falls back to BDT.
DuePaymentDialog::DuePaymentDialog(QWidget* parent, ProviderContainer& container, api::DueCustomerDto customer,
                                   PosContext context)
    : FormDialog(parent),
      container_(container),
      customer_(std::move(customer)),
      context_(std::move(context)),
      currency_(context_.store.currency.isEmpty() ? QStringLiteral("BDT") : context_.store.currency),
      drawers_(dueDrawers(context_)),
      methods_(dueMethodChoices(!drawers_.empty())) {
  setObjectName(QStringLiteral("duePaymentDialog"));
  const DuePayForm start = duePayStart(drawers_);
  draft_.addField(kDueAmount, "");
  draft_.addField(kDueNote, "");
  QVBoxLayout* column = dueDialogColumn(this);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  auto* amountLine = new QWidget(this);
  auto* amountRow = new QHBoxLayout(amountLine);
  amountRow->setContentsMargins(0, 0, 0, 0);
  amountRow->setSpacing(8);
  amount_ = new FormRow(&draft_, kDueAmount, {}, amountLine);
  amount_->input()->setValidator(moneyInput(amount_->input()));
  amount_->input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  amountRow->addWidget(amount_, 1);
  all_ = new QPushButton(amountLine);
  all_->setObjectName(QStringLiteral("duePayAll"));
  setUiRole(all_, UiRole::outlinedButton);
  amountRow->addWidget(all_, 0, Qt::AlignBottom);
  // Goes through the draft, not the input itself, so the filled-in amount is read by form() like a
  // typed one.
  connect(all_, &QPushButton::clicked, this, [this] { draft_.setText(kDueAmount, dueAllOfIt(customer_.dueBalance)); });
  column->addWidget(amountLine);
  tooMuch_ = plainTextLabel(this);
  tooMuch_->setObjectName(QStringLiteral("duePayTooMuch"));
  tooMuch_->setWordWrap(true);
  column->addWidget(tooMuch_);
  methodLabel_ = dueDialogLabel(this);
  method_ = new QComboBox(this);
  method_->setObjectName(QStringLiteral("duePayMethod"));
  // The rows stand in the order of methods_, because form() and render() find a method by its row
  // number. Their texts stay empty until render() fills them in.
  for (std::size_t i = 0; i < methods_.size(); ++i) {
    method_->addItem(QString(), int(i));
    if (methods_[i] == start.method) method_->setCurrentIndex(int(i));
  }
  column->addWidget(methodLabel_);
  column->addWidget(method_);
  drawerLabel_ = dueDialogLabel(this);
  drawer_ = new QComboBox(this);
  drawer_->setObjectName(QStringLiteral("duePayDrawer"));
  // Same order as drawers_, which form() indexes by the chosen row.
  for (const DueDrawer& d : drawers_) drawer_->addItem(d.name, d.id);
  drawer_->setCurrentIndex(drawers_.empty() ? -1 : 0);
  column->addWidget(drawerLabel_);
  column->addWidget(drawer_);
  note_ = new FormRow(&draft_, kDueNote, {.maxLength = kDueNoteMax}, this);
  column->addWidget(note_);
  tail_ = new DialogTail(this, QStringLiteral("duePayCancel"), QStringLiteral("duePayReceive"));
  column->addWidget(tail_);
  guardClose(&draft_, tail_);
  tail_->triggerOnEnter(amount_->input());
  // activated fires for a choice the user makes, not for setCurrentIndex, so the selection made
  // above does not call refresh() while the dialog is being built.
  connect(method_, &QComboBox::activated, this, [this] { refresh(); });
  connect(drawer_, &QComboBox::activated, this, [this] { refresh(); });
  connect(&draft_, &FormDraft::changed, this, [this] { refresh(); });
  // Comes after all widgets exist, since render() and the refresh() within it touch nearly every
  // one.
  render();
  amount_->input()->setFocus();
}

DuePayForm DuePaymentDialog::form() const {
  DuePayForm f;
  f.amount = draft_.text(kDueAmount);
  const int chosen = method_->currentIndex();
  // A combo box without a selection reports -1. The method then falls back to the one the dialog
  // would start with, and the drawer below is left unset.
  f.method = chosen >= 0 && std::size_t(chosen) < methods_.size() ? methods_[std::size_t(chosen)]
                                                                  : duePayStart(drawers_).method;
  const int drawer = drawer_->currentIndex();
  if (drawer >= 0 && std::size_t(drawer) < drawers_.size()) f.registerId = drawers_[std::size_t(drawer)].id;
  f.note = draft_.text(kDueNote);
  return f;
}

// Holds the texts that do not depend on what is typed. It can be called again without losing
// input, as it sets labels and leaves the draft and the selections alone.
void DuePaymentDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(duePayTitle(s, customer_));
  header_->setBody(s("duePay.owe", {{QStringLiteral("amount"), money(parseMoney(customer_.dueBalance), currency_)}}));
  amount_->setLabel(s("shift.amount") + QStringLiteral(" (") + currencySymbol(currency_) + u')');
  all_->setText(buttonLabel(s("duePay.all")));
  methodLabel_->setText(s("sales.paidBy"));
  for (int i = 0; i < method_->count(); ++i) method_->setItemText(i, dueMethodLabel(s, methods_[std::size_t(i)]));
  drawerLabel_->setText(s("duePay.intoDrawer"));
  note_->setLabel(s("shift.note"));
  setInk(tooMuch_, &AppColors::bad);
  refresh();
}

// Recomputes everything that hangs on the input: the warning, the drawer fields, the "all of it"
// button and the main action. It changes no draft field, so the changed signal that calls it is
// not raised again from here.
void DuePaymentDialog::refresh() {
  const PosStrings s = t(this);
  const DuePayForm f = form();
  const DuePayCheck check = duePayCheck(f, customer_.dueBalance);
  tooMuch_->setText(s("duePay.tooMuch", {{QStringLiteral("amount"), money(check.owed, currency_)}}));
  tooMuch_->setVisible(check.tooMuch);
  const bool cash = f.method == api::DuePaymentInputDtoMethod::cash;
  // The drawer is hidden rather than cleared, so switching from cash to another method and back
  // keeps the choice.
  drawerLabel_->setVisible(cash);
  drawer_->setVisible(cash);
  all_->setEnabled(!frozen());
  tail_->setLabels(s("desk.cancel"), s("duePay.receive"));
  // While frozen() holds, the button keeps its action even if the check fails. receive() skips the
  // check under the same condition, so the two must be changed together.
  const bool ready = frozen() || check.canReceive;
  // An empty action stands for a form that cannot be sent yet.
  tail_->setAction(ready ? BusyButton::Action([this] { return receive(); }) : BusyButton::Action());
  // The warning and the drawer fields come and go, so the height is fitted again, but not before
  // the dialog is on screen.
  if (isVisible()) adjustSize();
}

// Sends the payment and closes the dialog once it is stored. Form and check are taken before the
// wait, so the toast names the amount that was sent: 500 paid on 1250 reports 500 received, with
// the remainder taken from the answer and not computed here.
QCoro::Task<> DuePaymentDialog::receive() {
  QPointer<DuePaymentDialog> self(this);
  const DuePayForm f = form();
  const DuePayCheck check = duePayCheck(f, customer_.dueBalance);
  // Checked again here, as the action was set at the last refresh().
  if (!frozen() && !check.canReceive) co_return;
  const std::optional<Json> stored = co_await attemptWrite(dueKeyedWrite(container_.read(posApiProvider), customer_.id),
                                                           duePayRequest(customer_.id, f));
  // The dialog can be destroyed during the wait; past this point members are used, so the test
  // must come first.
  if (!self) co_return;
  // Before the test of the result, so a failed attempt also brings the button and fields up to
  // date.
  refresh();
  if (!stored) co_return;
  // Set before accept(), whose finished signal makes showDueDialog read it.
  recorded_ = true;
  draft_.markSaved();
  if (const std::optional<QString> left = dueBalanceOf(*stored)) {
    const Decimal received = check.amount.value_or(Decimal());
    // Shown on the parent, because this dialog is about to close. When the answer names no balance
    // there is no toast, but the payment still counts as recorded.
    showToast(parentWidget(), duePayDone(t(this), customer_, received, *left, currency_), ToastTone::good);
  }
  accept();
}

DueAdjustDialog::DueAdjustDialog(QWidget* parent, ProviderContainer& container, api::DueCustomerDto customer,
                                 QString currency)
    : FormDialog(parent), container_(container), customer_(std::move(customer)), currency_(std::move(currency)) {
  setObjectName(QStringLiteral("dueAdjustDialog"));
  draft_.addField(kDueAmount, "");
  draft_.addField(kDueReason, "");
  QVBoxLayout* column = dueDialogColumn(this);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  // Removing has no value and adding has kDueAddValue, so the choice maps straight onto add_.
  direction_ = new ChoiceRow(
      true,
      [this](const std::optional<QString>& value) {
        // The direction sets the sign of the amount, so it must not change while the dialog is
        // frozen.
        if (frozen()) return;
        add_ = value == kDueAddValue;
        // A full render() puts the selection in step with add_ and judges the form again.
        render();
      },
      this);
  direction_->setObjectName(QStringLiteral("dueAdjustDirection"));
  column->addWidget(direction_);
  amount_ = new FormRow(&draft_, kDueAmount, {}, this);
  amount_->input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  column->addWidget(amount_);
  reason_ = new FormRow(&draft_, kDueReason, {.maxLength = kDueNoteMax}, this);
  column->addWidget(reason_);
  tail_ = new DialogTail(this, QStringLiteral("dueAdjustCancel"), QStringLiteral("dueAdjustSave"));
  column->addWidget(tail_);
  guardClose(&draft_, tail_);
  tail_->triggerOnEnter(amount_->input());
  // Enter works from both fields here, as the reason is required as well as the amount.
  tail_->triggerOnEnter(reason_->input());
  connect(&draft_, &FormDraft::changed, this, [this] { refresh(); });
  render();
  amount_->input()->setFocus();
}

DueAdjustForm DueAdjustDialog::form() const {
  return DueAdjustForm{.add = add_, .amount = draft_.text(kDueAmount), .reason = draft_.text(kDueReason)};
}

// Names the two directions and marks the one add_ holds, then lets refresh() settle the button.
void DueAdjustDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("sf.due.title"));
  header_->setBody(s("sf.due.hint"));
  direction_->setChoices({{s("sf.due.remove"), std::nullopt}, {s("sf.due.add"), kDueAddValue}},
                         add_ ? std::optional<QString>(kDueAddValue) : std::nullopt);
  amount_->setLabel(s("sf.sup.amount") + QStringLiteral(" (") + currencySymbol(currency_) + u')');
  reason_->setLabel(s("sf.due.reason"));
  refresh();
}

void DueAdjustDialog::refresh() {
  const PosStrings s = t(this);
  direction_->setEnabled(!frozen());
  tail_->setLabels(s("desk.cancel"), s("sf.due.save"));
  // Ready means an amount above 0 and a reason that is not blank. As in the payment dialog,
  // frozen() overrides this, and save() repeats the same condition.
  const bool ready = frozen() || dueAdjustReady(form());
  tail_->setAction(ready ? BusyButton::Action([this] { return save(); }) : BusyButton::Action());
}

// Follows the same steps as DuePaymentDialog::receive(): test, send, make sure the dialog still
// exists, refresh, then mark and close. A write that gives no result leaves the dialog open with
// its input.
QCoro::Task<> DueAdjustDialog::save() {
  QPointer<DueAdjustDialog> self(this);
  const DueAdjustForm f = form();
  if (!frozen() && !dueAdjustReady(f)) co_return;
  const std::optional<Json> stored = co_await attemptWrite(dueKeyedWrite(container_.read(posApiProvider), customer_.id),
                                                           dueAdjustRequest(customer_.id, f));
  if (!self) co_return;
  refresh();
  if (!stored) co_return;
  recorded_ = true;
  // Comes before accept(), so the draft no longer counts as unsaved when the dialog closes.
  draft_.markSaved();
  if (const std::optional<QString> left = dueBalanceOf(*stored))
    showToast(parentWidget(), t(this)("sf.due.adjusted", {{QStringLiteral("amount"), money(*left, currency_)}}),
              ToastTone::good);
  accept();
}

QCoro::Task<bool> showDuePayment(QWidget* over, ProviderContainer& container, api::DueCustomerDto customer,
                                 PosContext context) {
  // Without a widget to open over there is no dialog, and the caller hears that nothing was
  // recorded.
  if (over == nullptr) co_return false;
  // Parented to the top-level window, not to the widget passed in, so the dialog does not go away
  // with a view that is replaced beneath it.
  auto* dialog = new DuePaymentDialog(over->window(), container, std::move(customer), std::move(context));
  const bool recorded = co_await showDueDialog(dialog);
  co_return recorded;
}

QCoro::Task<bool> showDueAdjust(QWidget* over, ProviderContainer& container, api::DueCustomerDto customer,
                                QString currency) {
  if (over == nullptr) co_return false;
  // Not deleted here: the window owns it, and showDueDialog sets it to delete itself on close.
  auto* dialog = new DueAdjustDialog(over->window(), container, std::move(customer), std::move(currency));
  const bool recorded = co_await showDueDialog(dialog);
  co_return recorded;
}

}  // namespace ivrelt

#include "moc_due_dialogs.cpp"
