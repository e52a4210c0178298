/*
 * Adds or edits a supplier in a modal form whose fields are bound to one draft. Each change of the
 * draft runs refresh, which arms the save button only while the draft can be saved or an earlier
 * attempt is frozen. Saving sends a keyed write, and a stored answer marks the draft saved and
 * closes the form. showSupplierDialog wraps this in a coroutine that opens the form, waits for it
 * to finish and returns the saved supplier, or nothing when it was cancelled.
 */
#include "features/suppliers/public/supplier_dialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <utility>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/providers.h"
#include "core/ui/feedback.h"
#include "core/ui/form_rows.h"
#include "features/suppliers/model/supplier_form.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kSupplierFormWidth = 460;

// Turns the parser's exceptions into a yes or no. It serves twice: as the write's own test of an
// answer, and in save before the answer is parsed for real, so that parse is not expected to
// throw.
bool supplierAnswerReadable(const Json& answer) {
  try {
    (void)api::SupplierDto::fromJson(answer);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// A supplier passed in means an edit and none means an addition; the fields are the same, and only
// the title, the prefilled values and the request differ.
SupplierDialog::SupplierDialog(QWidget* parent, ProviderContainer& container,
                               std::optional<api::SupplierDetailDto> supplier)
    : FormDialog(parent), container_(container), supplier_(std::move(supplier)) {
  setObjectName(QStringLiteral("supplierDialog"));
  setModal(true);
  // Filled before the rows are built, since they bind to the draft's fields by key.
  fillSupplierDraft(draft_, supplier_);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 16);
  outer->setSpacing(12);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("supplierContent"));
  content->setStyleSheet(QStringLiteral("QWidget#supplierContent { background: transparent; }"));
  // 460 for the fields plus the column's side margins of 24 each gives 508.
  content->setFixedWidth(kSupplierFormWidth + 48);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 8);
  column->setSpacing(10);
  header_ = new DialogHeader(this);
  // The header is built on the dialog, then moved into the content, so it scrolls together with
  // the fields.
  header_->setParent(content);
  column->addWidget(header_);
  name_ = new FormRow(&draft_, supplier_field::name, {.maxLength = kSupplierNameMax}, content);
  phone_ = new FormRow(&draft_, supplier_field::phone, {.maxLength = kSupplierPhoneMax}, content);
  phone_->input()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  email_ = new FormRow(&draft_, supplier_field::email, {.maxLength = kSupplierEmailMax}, content);
  email_->input()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  address_ = new FormTextArea(&draft_, supplier_field::address, 2, kSupplierAddressMax, content);
  note_ = new FormTextArea(&draft_, supplier_field::note, 3, kSupplierNoteMax, content);
  for (QWidget* row : {static_cast<QWidget*>(name_), static_cast<QWidget*>(phone_), static_cast<QWidget*>(email_),
                       static_cast<QWidget*>(address_), static_cast<QWidget*>(note_)})
    column->addWidget(row);
  column->addStretch(1);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  tail_ = new DialogTail(this, QStringLiteral("supplierCancel"), QStringLiteral("supplierSave"));
  tail_->setContentsMargins(24, 0, 24, 0);
  outer->addWidget(tail_);
  guardClose(&draft_, tail_);
  // Enter saves from the single-line fields only. Address and note are multi-line editors, where
  // Enter has to insert a line break.
  tail_->triggerOnEnter(name_->input());
  tail_->triggerOnEnter(phone_->input());
  tail_->triggerOnEnter(email_->input());
  // The scroll bar's width is added to the content's 508. The content is fixed in width and
  // horizontal scrolling is off, so without it a visible vertical bar would cut off the right
  // edge.
  setFixedWidth(kSupplierFormWidth + 48 + scroll->verticalScrollBar()->sizeHint().width());
  connect(&draft_, &FormDraft::changed, this, [this] { refresh(); });
  content_ = content;
  render();
}

void SupplierDialog::showEvent(QShowEvent* event) {
  FormDialog::showEvent(event);
  // As tall as the fields need once styled, up to what the screen has; the content scrolls beyond.
  content_->layout()->activate();
  const int wanted = content_->sizeHint().height() + tail_->sizeHint().height() + 32;
  const QRect screen = this->screen() != nullptr ? this->screen()->availableGeometry() : QRect();
  // On a screen with 768 available, the height is capped at 728: a form that wants 600 gets 600,
  // one that wants 900 gets 728 and scrolls. Without a valid screen the wanted height is used as
  // it is.
  resize(width(), screen.isValid() ? std::min(wanted, screen.height() - 40) : wanted);
}

SupplierDialog::~SupplierDialog() = default;

// Finds single-line inputs only; for the address and note keys it returns null, and area is the
// one to ask.
QLineEdit* SupplierDialog::field(const QString& key) const {
  for (FormRow* row : {name_, phone_, email_})
    if (row->key() == key) return row->input();
  return nullptr;
}

QPlainTextEdit* SupplierDialog::area(const QString& key) const {
  if (key == supplier_field::address) return address_->input();
  if (key == supplier_field::note) return note_->input();
  return nullptr;
}

void SupplierDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(supplier_ ? s("sf.sup.editTitle", {{QStringLiteral("name"), supplier_->name}})
                              : s("sf.sup.addTitle"));
  name_->setLabel(s("sf.sup.name"));
  phone_->setLabel(s("sf.sup.phone"));
  email_->setLabel(s("sf.sup.email"));
  address_->setLabel(s("sf.sup.address"));
  note_->setLabel(s("sf.sup.note"));
  tail_->setLabels(s("desk.cancel"), s("desk.save"));
  // Ends in refresh so the button's action is set on the first draw too, before any field has
  // changed.
  refresh();
}

void SupplierDialog::refresh() {
  // A retry after an unknown outcome sends what went out, whatever the fields say now.
  const bool ready = frozen() || supplierSavable(draft_);
  // An empty action stands for not ready; a full one starts save as a coroutine the button can
  // follow.
  tail_->setAction(ready ? BusyButton::Action([this] { return save(); }) : BusyButton::Action());
}

QCoro::Task<> SupplierDialog::save() {
  // The dialog can be destroyed while the write is under way, so the guarded pointer is checked
  // after the wait before any member is touched.
  QPointer<SupplierDialog> self(this);
  // Checked again here because the draft may have changed since refresh last armed the button.
  if (!frozen() && !supplierSavable(draft_)) co_return;
  const std::optional<QString> id = supplier_ ? std::optional<QString>(supplier_->id) : std::nullopt;
  const KeyedRequest made = supplierWriteRequest(draft_, id);
  KeyedWrite write;
  write.send = keyedSender(container_.read(posApiProvider)->httpClient());
  write.readable = supplierAnswerReadable;
  const std::optional<Json> stored = co_await attemptWrite(write, made);
  if (!self) co_return;
  // The attempt may have changed whether the form is frozen, so the button is worked out again
  // whether or not it succeeded.
  refresh();
  // Without a stored answer the form stays open with what was typed, ready for another try.
  if (!stored) co_return;
  // A reused key's refusal names no supplier to read back: the form closes without an answer
  // only when nothing readable came.
  if (supplierAnswerReadable(*stored)) saved_ = api::SupplierDto::fromJson(*stored);
  // Comes before accept so that the close guard, which watches this draft, finds nothing unsaved.
  draft_.markSaved();
  accept();
}

QCoro::Task<std::optional<api::SupplierDto>> showSupplierDialog(QWidget* over, ProviderContainer& container,
                                                                std::optional<api::SupplierDetailDto> supplier) {
  // With no widget to open over, the result is the same as a cancelled form.
  if (over == nullptr) co_return std::nullopt;
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog = new SupplierDialog(over->window(), container, std::move(supplier));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The answer object lives in this coroutine's frame. If the frame goes away before the dialog
  // does, the guarded pointer turns null and the handler below emits nothing.
  QPointer<DialogAnswer> carrier(answer.get());
  auto saved = std::make_shared<std::optional<api::SupplierDto>>();
  // Runs on saving and on cancelling alike, so the wait below ends either way. The result is
  // copied into shared storage because the dialog deletes itself on close and cannot be asked
  // afterwards.
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, carrier, saved](int) {
    *saved = dialog->saved();
    if (carrier) emit carrier->answered(saved->has_value());
  });
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return std::optional<api::SupplierDto>(*saved);
}

}  // namespace ivrelt

#include "features/suppliers/public/moc_supplier_dialog.cpp"
