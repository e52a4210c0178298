/*
 * Collects the amount and reason of a gateway refund, sends it and hands the answer to the waiting
 * caller. Control runs from refundThroughGateway, which looks up the gateway's name and
 * capabilities, to showGatewayRefundDialog, which opens the dialog and suspends until it finishes.
 * Inside the dialog, send checks the fields, asks for confirmation, writes the refund and stores
 * the reply before accepting. A failed check, a refused question or a write without a record
 * leaves the dialog open. The screen and the dialog can be destroyed during a suspension, so
 * QPointers tell whether they are still there afterwards.
 */
#include "features/transactions/ui/gateway_refund_dialog.h"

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
#include "core/orders/order_labels.h"
#include "core/providers.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/theme.h"
#include "features/transactions/model/gateway_catalogue.h"
#include "features/transactions/public/gateway_refund.h"
#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kRefundDialogWidth = 420;

// Plain text format matters because QLabel otherwise guesses, and a gateway name containing markup
// would be rendered as rich text.
QLabel* refundLabel(const QString& text, QWidget* parent, const QString& name = {}) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  if (!name.isEmpty()) label->setObjectName(name);
  return label;
}

QLabel* mutedLine(const QString& text, QWidget* parent, const QString& name) {
  QLabel* label = refundLabel(text, parent, name);
  setTextStyle(label, &TextTheme::bodySmall);
  setInk(label, &AppColors::inkMuted);
  return label;
}

// Starts empty and hidden, so it takes no room in the column until showProblems gives it a text.
QLabel* problemLine(QWidget* parent, const QString& name) {
  QLabel* label = refundLabel(QString(), parent, name);
  setTextStyle(label, &TextTheme::bodySmall);
  setInk(label, &AppColors::bad);
  label->hide();
  return label;
}

// A refund the service took under this key earlier: its answer is not at hand, so the dialog
// tells what it sent and leaves the gateway's word to the refreshed screens.
api::RefundResponseDto recordedRefund(const std::optional<Json>& record, const GatewayRefundInput& input,
                                      const Decimal& amount) {
  // Only a readable record is parsed. Otherwise the reply is built from what was sent, with the
  // amount at two decimals and the status processing, since nothing here proves that the gateway
  // has finished.
  if (record && refundAnswerReadable(*record)) return api::RefundResponseDto::fromJson(*record);
  api::RefundResponseDto out;
  out.amount = amount.toStringFixed(2);
  out.currency = input.currency;
  out.status = api::RefundResponseDtoStatus(api::RefundResponseDtoStatus::processing);
  return out;
}

}  // namespace

GatewayRefundDialog::GatewayRefundDialog(QWidget* parent, ProviderContainer& container, GatewayRefundInput input)
    : FormDialog(parent), container_(container), input_(std::move(input)) {
  setObjectName(QStringLiteral("gatewayRefundDialog"));
  // The dialog deletes itself once closed, so its reply has to be copied out while the finished
  // signal is being handled.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  const PosStrings strings = t(parent);
  const StringArgs gateway{{QStringLiteral("gateway"), input_.gateway}};
  const bool partial = refundPartialAllowed(input_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(8);
  // Equal minimum and maximum fix the width: 420 for the content plus the left and right margins
  // of 24 each gives 468. Only the height can change, which adjustSize relies on when problem
  // lines appear.
  setMinimumWidth(kRefundDialogWidth + 48);
  setMaximumWidth(kRefundDialogWidth + 48);

  header_ = new DialogHeader(this);
  header_->setTitle(strings("desk.transactions.refundTitle", gateway));
  header_->setBody(
      strings("desk.transactions.refundLeft", {{QStringLiteral("amount"), money(input_.refundable, input_.currency)}}));
  column->addWidget(header_);
  column->addSpacing(6);

  column->addWidget(refundLabel(strings("desk.transactions.refundAmountLabel"), this));
  auto* amountRow = new QHBoxLayout;
  amountRow->setSpacing(6);
  QLabel* prefix = refundLabel(currencySymbol(input_.currency) + u' ', this, QStringLiteral("refundCurrency"));
  prefix->setWordWrap(false);
  amountRow->addWidget(prefix);
  amount_ = new QLineEdit(this);
  amount_->setObjectName(QStringLiteral("refundAmount"));
  amount_->setValidator(moneyInputValidator());
  amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  amount_->setText(refundInitialAmount(input_));
  // Without partial refunds the field keeps the initial amount and cannot be edited. send still
  // reads its text, but passes the input along so that the checks and the amount can take the
  // gateway's limits into account.
  amount_->setEnabled(partial);
  amountRow->addWidget(amount_, 1);
  column->addLayout(amountRow);
  amountProblem_ = problemLine(this, QStringLiteral("refundAmountProblem"));
  column->addWidget(amountProblem_);
  notes_ = mutedLine(refundNotes(strings, input_), this, QStringLiteral("refundNotes"));
  // Caps the notes at three lines of text plus 2 pixels: with a line spacing of 16 that is 50
  // pixels.
  notes_->setMaximumHeight(notes_->fontMetrics().lineSpacing() * 3 + 2);
  notes_->setVisible(!notes_->text().isEmpty());
  column->addWidget(notes_);
  column->addSpacing(6);

  column->addWidget(refundLabel(strings("m.reasonLabel"), this));
  reason_ = new QLineEdit(this);
  reason_->setObjectName(QStringLiteral("refundReason"));
  reason_->setMaxLength(kRefundReasonMax);
  column->addWidget(reason_);
  reasonProblem_ = problemLine(this, QStringLiteral("refundReasonProblem"));
  column->addWidget(reasonProblem_);
  column->addWidget(mutedLine(strings("desk.transactions.reasonHint"), this, QStringLiteral("refundReasonHint")));
  column->addSpacing(6);
  column->addWidget(mutedLine(strings("desk.transactions.refundTiming"), this, QStringLiteral("refundTiming")));

  tail_ = new DialogTail(this, QStringLiteral("refundCancel"), QStringLiteral("refundSend"));
  tail_->setLabels(strings("m.cancel"), strings("desk.transactions.refund"));
  setDanger(tail_->actionButton(), true);
  column->addWidget(tail_);
  guardClose(nullptr, tail_);
  tail_->setAction([this] { return send(); });
  tail_->triggerOnEnter(amount_);
  tail_->triggerOnEnter(reason_);
  (partial ? amount_ : reason_)->setFocus(Qt::OtherFocusReason);
}

QPushButton* GatewayRefundDialog::refundButton() const { return tail_->actionButton(); }

QPushButton* GatewayRefundDialog::cancelButton() const { return tail_->cancelButton(); }

// Sets both fields on every call, so an empty result also clears the marks left by an earlier
// attempt. The dialog is resized only while visible, because the lines change its height.
void GatewayRefundDialog::showProblems(const RefundProblems& problems) {
  amountProblem_->setText(problems.amount.value_or(QString()));
  amountProblem_->setVisible(problems.amount.has_value());
  setInputError(amount_, problems.amount.has_value());
  reasonProblem_->setText(problems.reason.value_or(QString()));
  reasonProblem_->setVisible(problems.reason.has_value());
  setInputError(reason_, problems.reason.has_value());
  if (isVisible()) adjustSize();
}

QCoro::Task<> GatewayRefundDialog::send() {
  QPointer<GatewayRefundDialog> self(this);
  const PosStrings strings = t(this);
  // Both texts are copied before the first suspension, so the amount and reason that were checked
  // and confirmed are the ones sent, whatever happens to the fields meanwhile.
  const QString amountText = amount_->text();
  const QString reason = reason_->text();
  const RefundProblems problems = checkRefund(strings, input_, amountText, reason);
  showProblems(problems);
  if (problems.any()) co_return;
  const Decimal amount = refundAmount(input_, amountText);
  const ConfirmRequest question = refundQuestion(strings, input_, amount);
  const bool sure = co_await confirm(this, question);
  // self is tested first: after the question the dialog may be gone, and the lines below read its
  // members.
  if (!self || !sure) co_return;
  const KeyedRequest made = refundRequest(input_.orderId, amount, reason);
  const KeyedWrite write = gatewayRefundWrite(container_.read(apiProvider));
  const std::optional<Json> record = co_await attemptWrite(write, made);
  // Without a record the dialog stays open with its texts intact, so the refund can be tried again
  // from the same opening.
  if (!self || !record) co_return;
  api::RefundResponseDto reply = recordedRefund(record, input_, amount);
  const RefundToast toast = refundToast(strings, input_, reply);
  // The toast goes on the parent where there is one, because this dialog is about to close and
  // would take the toast with it.
  showToast(parentWidget() != nullptr ? parentWidget() : this, toast.text, toast.tone);
  // Has to be stored before accept, which emits finished at once; the handler connected there
  // reads reply().
  reply_ = std::move(reply);
  accept();
}

QCoro::Task<std::optional<api::RefundResponseDto>> showGatewayRefundDialog(
    QWidget* screen, ProviderContainer& container, std::optional<api::GatewayCapabilitiesDto> capabilities,
    QString currency, QString gateway, QString orderId, Decimal refundable) {
  if (screen == nullptr) co_return std::nullopt;
  GatewayRefundInput input{.capabilities = std::move(capabilities),
                           .currency = std::move(currency),
                           .gateway = std::move(gateway),
                           .orderId = std::move(orderId),
                           .refundable = std::move(refundable)};
  // The coroutine owns the answer object, while the handler below holds it weakly in case the
  // coroutine is destroyed first. The result slot is shared by both, so it outlives whichever ends
  // earlier.
  auto answer = std::make_unique<DialogAnswer>();
  auto out = std::make_shared<std::optional<api::RefundResponseDto>>();
  auto* dialog = new GatewayRefundDialog(screen->window(), container, std::move(input));
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [dialog, answered = QPointer<DialogAnswer>(answer.get()), out](int result) {
                     // The reply is copied before answered is emitted, since that signal resumes
                     // the coroutine that returns it. After a cancel the slot stays empty, which
                     // the caller reads as no refund.
                     if (result == QDialog::Accepted) *out = dialog->reply();
                     disposeAfterDialog({dialog->amountField(), dialog->reasonField()});
                     if (answered) emit answered->answered(result == QDialog::Accepted);
                   });
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return std::optional<api::RefundResponseDto>(*out);
}

QCoro::Task<std::optional<api::RefundResponseDto>> refundThroughGateway(QWidget* screen, ProviderContainer& container,
                                                                        QString providerCode, QString currency,
                                                                        QString orderId, Decimal refundable) {
  QPointer<QWidget> shown(screen);
  const std::vector<api::GatewayCatalogueEntryDto> catalogue = co_await awaitGatewayCatalogue(container);
  // The catalogue can take a while to load. If the screen was destroyed or hidden meanwhile, no
  // dialog is opened over whatever the user is looking at now.
  if (!shown || !shown->isVisible()) co_return std::nullopt;
  const api::GatewayCatalogueEntryDto* entry = catalogueEntry(catalogue, providerCode);
  std::optional<api::GatewayCapabilitiesDto> capabilities;
  // The name derived from the code is the default and an entry replaces it along with the
  // capabilities. Both are copied, as the entry points into the local catalogue.
  QString gateway = paymentProviderLabel(l10n(shown), providerCode);
  if (entry != nullptr) {
    capabilities = entry->capabilities;
    gateway = entry->label;
  }
  std::optional<api::RefundResponseDto> reply =
      co_await showGatewayRefundDialog(shown, container, std::move(capabilities), std::move(currency),
                                       std::move(gateway), std::move(orderId), std::move(refundable));
  co_return reply;
}

}  // namespace ivrelt

#include "moc_gateway_refund_dialog.cpp"
