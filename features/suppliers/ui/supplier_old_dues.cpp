/*
 * Lists a supplier's old dues in a panel and lets a manager add, correct or void them. The dialog
 * serves both additions and corrections: an entry to edit decides its title, its fields and the
 * request it sends. The panel draws from the supplier handed to setSupplier, and a click in a row
 * starts a coroutine that checks the entry and opens the dialog or the void prompt. After a
 * recorded change the panel does not alter its own rows; it calls afterChange_ and shows what
 * setSupplier brings next.
 */
#include "features/suppliers/ui/supplier_old_dues.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <utility>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/screen/feedback.h"
#include "core/ui/cancel_dialog.h"
#include "core/ui/data_table.h"
#include "core/ui/feedback.h"
#include "core/ui/form_rows.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kOldDueDialogWidth = 460;

// Shared by the dialog's writes and the void prompt, so all of them send through the same client.
KeyedWrite oldDueWrite(ProviderContainer& container) {
  KeyedWrite write;
  write.send = keyedSender(container.read(posApiProvider)->httpClient());
  return write;
}

// Prefers the screen's feedback when one was passed and otherwise shows the message over the
// widget; with neither, nothing is shown.
void oldDueToast(Feedback* feedback, QWidget* over, const QString& text) {
  if (feedback != nullptr) {
    feedback->toast(text, ToastTone::good);
  } else if (over != nullptr) {
    showToast(over, text, ToastTone::good);
  }
}

}  // namespace

// An entry in editing makes this a correction, and its absence an addition. The choice is fixed
// for the life of the dialog.
SupplierOldDueDialog::SupplierOldDueDialog(QWidget* parent, ProviderContainer& container,
                                           api::SupplierDetailDto supplier, QString currency,
                                           std::optional<api::SupplierOldDueDto> editing, Feedback* feedback)
    : FormDialog(parent),
      container_(container),
      supplier_(std::move(supplier)),
      currency_(std::move(currency)),
      editing_(std::move(editing)),
      feedback_(feedback) {
  setObjectName(QStringLiteral("supplierOldDueDialog"));
  // An addition is keyed by its kind; a correction keeps the random key of its opening.
  if (!editing_) useKeyPrefix(QStringLiteral("supplier-old-due-"));
  setModal(true);
  setFixedWidth(kOldDueDialogWidth + 48);
  // The correction starts from the amount as the service sent it, not passed through the filter.
  draft_.addField(QStringLiteral("amount"), editing_ ? editing_->amount.toStdString() : std::string());
  // The note is optional in two ways, no entry or an entry without a note; both start as an empty
  // field.
  draft_.addField(QStringLiteral("note"), editing_ && editing_->note ? editing_->note->toStdString() : std::string());
  // Added for an addition as well, where its row stays hidden, so form() can read the same three
  // fields in either case.
  draft_.addField(QStringLiteral("reason"), "");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 16);
  column->setSpacing(10);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  explain_ = plainTextLabel(this);
  explain_->setWordWrap(true);
  column->addWidget(explain_);
  column->addSpacing(4);
  amount_ = new FormRow(&draft_, QStringLiteral("amount"), {}, this);
  amount_->input()->setObjectName(QStringLiteral("oldDueAmount"));
  amount_->input()->setValidator(moneyInputValidator());
  amount_->input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  column->addWidget(amount_);
  note_ = new FormRow(&draft_, QStringLiteral("note"), {.maxLength = kOldDueTextMax}, this);
  note_->input()->setObjectName(QStringLiteral("oldDueNote"));
  column->addWidget(note_);
  reason_ = new FormRow(&draft_, QStringLiteral("reason"), {.maxLength = kOldDueTextMax}, this);
  reason_->input()->setObjectName(QStringLiteral("oldDueReason"));
  reason_->setVisible(editing_.has_value());
  column->addWidget(reason_);
  tail_ = new DialogTail(this, QStringLiteral("oldDueCancel"), QStringLiteral("oldDueAction"));
  column->addWidget(tail_);
  // The prefilled values count as the starting point, so the guard has the draft to tell typed
  // changes from an untouched form.
  guardClose(&draft_, tail_);
  tail_->triggerOnEnter(amount_->input());
  tail_->triggerOnEnter(note_->input());
  tail_->triggerOnEnter(reason_->input());
  connect(&draft_, &FormDraft::changed, this, [this] { refresh(); });
  render();
  amount_->input()->setFocus();
}

// A snapshot as plain text; amounts are parsed only where they are needed, so half-typed input is
// carried as it is.
OldDueForm SupplierOldDueDialog::form() const {
  return OldDueForm{.amount = draft_.text(QStringLiteral("amount")),
                    .note = draft_.text(QStringLiteral("note")),
                    .reason = draft_.text(QStringLiteral("reason"))};
}

// A correction is titled with the entry's recorded amount, not the one being typed, so the user
// can still see what is being replaced.
void SupplierOldDueDialog::render() {
  const PosStrings s = t(this);
  if (editing_) {
    header_->setTitle(s("sf.sup.oldDueEditTitle", {{QStringLiteral("amount"), money(editing_->amount, currency_)}}));
  } else {
    header_->setTitle(s("sf.sup.oldDueTitle", {{QStringLiteral("name"), supplier_.name}}));
  }
  header_->setBody(s("sf.sup.youOwe") + QStringLiteral(": ") + money(supplier_.balance, currency_));
  explain_->setText(s(editing_ ? "sf.sup.oldDueEditBody" : "sf.sup.oldDueBody"));
  setInk(explain_, &AppColors::inkMuted);
  amount_->setLabel(s("sf.sup.oldDueAmount"));
  note_->setLabel(s("sf.sup.note"));
  note_->input()->setPlaceholderText(s("sf.sup.oldDueNoteHint"));
  reason_->setLabel(s("sf.sup.oldDueEditReason"));
  refresh();
}

// The label and the readiness both depend on whether this is a correction, and both are worked out
// anew on each change of the draft.
void SupplierOldDueDialog::refresh() {
  const PosStrings s = t(this);
  const OldDueForm f = form();
  tail_->setLabels(s("desk.cancel"), oldDueButtonLabel(s, f, editing_.has_value(), currency_));
  const bool ready = frozen() || oldDueReady(f, editing_.has_value());
  tail_->setAction(ready ? BusyButton::Action([this] { return submit(); }) : BusyButton::Action());
}

// Checks, sends, and on success announces the change and closes. The form is read before the wait,
// and the message is built from that same reading.
QCoro::Task<> SupplierOldDueDialog::submit() {
  QPointer<SupplierOldDueDialog> self(this);
  const OldDueForm f = form();
  if (!frozen() && !oldDueReady(f, editing_.has_value())) co_return;
  // A correction addresses an existing entry by its id; an addition needs only the supplier.
  const KeyedRequest made =
      editing_ ? oldDueEditRequest(supplier_.id, editing_->id, f) : oldDueAddRequest(supplier_.id, f);
  const std::optional<Json> stored = co_await attemptWrite(oldDueWrite(container_), made);
  // The user or the parent window may have destroyed the dialog during the write, so members are
  // off limits until this check.
  if (!self) co_return;
  refresh();
  if (!stored) co_return;
  // The flag and the draft are both settled before accept: the first is what the opener reads on
  // finishing, the second lets the close guard pass.
  recorded_ = true;
  draft_.markSaved();
  const PosStrings s = t(this);
  // A frozen retry sends what the fields still show, so they name what was recorded.
  const QString amount = money(parseMoneyInput(f.amount).value_or(Decimal()), currency_);
  // Both messages go over the parent, since the dialog is closing. A correction names the old and
  // the new amount, for example 500 before and 450 after.
  if (editing_) {
    oldDueToast(feedback_, parentWidget(),
                s("sf.sup.oldDueEdited",
                  {{QStringLiteral("before"), money(editing_->amount, currency_)}, {QStringLiteral("after"), amount}}));
  } else {
    oldDueToast(
        feedback_, parentWidget(),
        s("sf.sup.oldDueAdded", {{QStringLiteral("amount"), amount}, {QStringLiteral("name"), supplier_.name}}));
  }
  accept();
}

// Opens the dialog and resumes once it finishes, with true only if the service stored the change.
// A null widget gives false without opening anything.
QCoro::Task<bool> showSupplierOldDue(QWidget* over, ProviderContainer& container, api::SupplierDetailDto supplier,
                                     QString currency, std::optional<api::SupplierOldDueDto> editing,
                                     Feedback* feedback) {
  if (over == nullptr) co_return false;
  auto* dialog = new SupplierOldDueDialog(over->window(), container, std::move(supplier), std::move(currency),
                                          std::move(editing), feedback);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto answer = std::make_unique<DialogAnswer>();
  auto recorded = std::make_shared<bool>(false);
  // The result is copied out while the dialog is alive, as it deletes itself on close. The guarded
  // pointer covers the case where this coroutine has already gone.
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [dialog, carrier = QPointer<DialogAnswer>(answer.get()), recorded](int) {
                     *recorded = dialog->recorded();
                     if (carrier) emit carrier->answered(*recorded);
                   });
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  // Read from the shared flag, which the handler sets before it emits the signal that ends the
  // wait.
  co_return bool(*recorded);
}

// The feedback is held by reference and has to outlive the panel; afterChange may be empty. The
// panel holds no supplier until setSupplier is called.
SupplierOldDuesPanel::SupplierOldDuesPanel(ProviderContainer& container, Feedback& feedback,
                                           std::function<void()> afterChange, QWidget* parent)
    : Live<QWidget>(parent), container_(container), feedback_(feedback), afterChange_(std::move(afterChange)) {
  setObjectName(QStringLiteral("supplierOldDues"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  body_ = plainTextLabel(body);
  body_->setWordWrap(true);
  setTextStyle(body_, &TextTheme::bodySmall);
  column->addWidget(body_);
  rows_ = new TableModel(oldDueColumns(), this);
  table_ = new DataTable(rows_,
                         {.fitRows = true,
                          .rowHeight = 40,
                          .onCell =
                              [this](const QString& id, int at) {
                                // A click handler cannot wait, so the coroutine is started
                                // detached. The click itself is not filtered by rights or state;
                                // edit and voidEntry make those checks.
                                if (at == kOldDueEditColumn) runDetached(edit(id));
                                if (at == kOldDueVoidColumn) runDetached(voidEntry(id));
                              }},
                         body);
  column->addWidget(table_);
  panel_ = new Panel(body, {.title = QString()}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel_);
  // With no supplier yet, this first draw sets just the title and the column headers.
  render();
}

// Replaces supplier, currency and rights together and then redraws, so rows are not drawn from a
// mix of old and new values.
void SupplierOldDuesPanel::setSupplier(const api::SupplierDetailDto& supplier, const QString& currency,
                                       bool canManage) {
  supplier_ = supplier;
  currency_ = currency;
  canManage_ = canManage;
  render();
}

// Returns a copy, because the coroutines keep the entry across a wait during which setSupplier may
// replace the list. An unknown id, or no supplier yet, gives nothing.
std::optional<api::SupplierOldDueDto> SupplierOldDuesPanel::entry(const QString& id) const {
  if (!supplier_) return std::nullopt;
  for (const api::SupplierOldDueDto& e : supplier_->oldDues)
    if (e.id == id) return e;
  return std::nullopt;
}

void SupplierOldDuesPanel::render() {
  const PosStrings s = t(this);
  panel_->setTitle(s("sf.sup.oldDues"));
  QStringList headers;
  // A column whose header key is an empty string gets a blank header instead of a lookup with an
  // empty key.
  for (const ColumnSpec& c : oldDueColumns()) headers << (c.headerKey[0] == '\0' ? QString() : s(c.headerKey));
  rows_->setHeaders(headers);
  if (!supplier_) return;
  body_->setText(s("sf.sup.oldDuesBody", {{QStringLiteral("amount"), money(supplier_->oldDueTotal, currency_)}}));
  setInk(body_, &AppColors::inkMuted);
  // The right to manage is passed into each row, so a change of rights shows as soon as
  // setSupplier redraws.
  rows_->setRowsOf(supplier_->oldDues,
                   [&](const api::SupplierOldDueDto& e) { return oldDueRow(s, e, currency_, canManage_); });
}

QCoro::Task<> SupplierOldDuesPanel::edit(QString entryId) {
  QPointer<SupplierOldDuesPanel> self(this);
  const std::optional<api::SupplierOldDueDto> found = entry(entryId);
  // Opens only for a manager and an entry still in force. The entry is looked up at the time of
  // the click, so one that has since left the list or been voided is ignored.
  if (!found || !supplier_ || !canManage_ || oldDueState(*found) != OldDueState::inForce) co_return;
  // Copied before the wait, so the dialog works on the supplier as it was at the click.
  const api::SupplierDetailDto supplier = *supplier_;
  const bool changed = co_await showSupplierOldDue(this, container_, supplier, currency_, found, &feedback_);
  // A cancelled dialog leaves the page as it is; only a recorded change asks for a reload. The
  // dialog has shown its own message by then.
  if (!self || !changed) co_return;
  if (afterChange_) afterChange_();
}

// Asks for a reason and voids the entry. Unlike edit, the success message comes from here, after
// the prompt has closed.
QCoro::Task<> SupplierOldDuesPanel::voidEntry(QString entryId) {
  QPointer<SupplierOldDuesPanel> self(this);
  const std::optional<api::SupplierOldDueDto> found = entry(entryId);
  if (!found || !supplier_ || !canManage_ || oldDueState(*found) != OldDueState::inForce) co_return;
  const PosStrings s = t(this);
  // The amount, and the supplier's id below, are taken before the prompt opens, so request and
  // message stay about the entry that was clicked even if the panel gets a new supplier meanwhile.
  const QString amount = money(found->amount, currency_);
  const QString supplierId = supplier_->id;
  CancelRequest request;
  request.title = s("sf.sup.oldDueVoidTitle", {{QStringLiteral("amount"), amount}});
  request.body = s("sf.sup.oldDueVoidBody");
  request.reasonLabel = s("sf.sup.oldDueVoidReason");
  request.keepLabel = s("desk.cancel");
  request.requireReason = true;
  // The prompt sends the void itself: a failure stays in it with the reason typed.
  request.request = [supplierId, id = found->id](const QString& reason) {
    return oldDueVoidRequest(supplierId, id, reason);
  };
  request.write = oldDueWrite(container_);
  const std::optional<QString> reason = co_await confirmCancel(this, std::move(request));
  // No reason means the prompt was closed without a void, so there is nothing to announce. The
  // panel is checked first, because feedback_ and afterChange_ are reached through it.
  if (!self || !reason) co_return;
  feedback_.toast(s("sf.sup.oldDueVoidDone", {{QStringLiteral("amount"), amount}}), ToastTone::good);
  // The voided row keeps its old look until the owner passes in a fresh supplier.
  if (afterChange_) afterChange_();
}

}  // namespace ivrelt

#include "moc_supplier_old_dues.cpp"
