/*
 * Carries out what follows a user's action on a payment: marking loaded data as out of date,
 * preparing the export's fetch, and the dialogue with the gateway. PaymentCommands holds no data
 * of its own and works through the callbacks and the feedback in deps_. Both ways of changing a
 * payment, requery and a refund, end in refunded(), so the page and the order's screens reload in
 * the same manner.
 */
#include "features/transactions/model/payment_commands.h"

#include <QPointer>

#include <exception>
#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/transactions/model/transactions_view.h"
#include "l10n/strings.h"

namespace ivrelt {

void refreshPayments(Invalidator& invalidator, const std::optional<QString>& openPayment) {
  invalidator.invalidate(paymentsListProvider);
  invalidator.invalidate(refundsListProvider);
  invalidator.invalidate(paymentStatsProvider);
  if (openPayment) invalidator.invalidate(paymentDetailProvider(*openPayment));
}

// The query is turned into request parameters here and captured by value, so the returned function
// keeps the filters of this moment and may run after `query` is gone.
std::function<QCoro::Task<QString>()> paymentsExportFetch(std::shared_ptr<api::AppClient> client,
                                                          const PaymentsQuery& query, int days) {
  const api::AppExportsExportPaymentsQuery params = paymentsExportParams(query);
  return [client = std::move(client), params, days] { return client->appExportsExportPayments(days, params); };
}

PaymentCommands::PaymentCommands(PaymentCommandsDeps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

QCoro::Task<> PaymentCommands::requery(QString paymentId, QString gateway, std::optional<QString> orderId) {
  // The object can be destroyed while the coroutine waits, so self is checked after each co_await
  // before deps_ is touched.
  QPointer<PaymentCommands> self(this);
  const PosStrings strings = t(this);
  const ConfirmRequest question = requeryQuestion(strings, gateway);
  const bool sure = co_await deps_.feedback.confirm(question);
  if (!self || !sure) co_return;
  // Read only after the yes, since the client may have changed while the question was open.
  const std::shared_ptr<api::AppClient> client = deps_.client();
  std::optional<api::PaymentReturnResultDto> reply;
  std::exception_ptr failure;
  try {
    api::PaymentReturnResultDto answer = co_await apiCall(client->appPaymentsRequery(paymentId));
    reply = std::move(answer);
  } catch (const ApiProblem&) {
    // Kept rather than shown here, so that the check of self comes first. Other exceptions than
    // ApiProblem leave the coroutine.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!reply) {
    deps_.feedback.problem(failure);
    co_return;
  }
  const RequeryToast toast = requeryToast(strings, *reply);
  deps_.feedback.toast(toast.text, toast.tone);
  refunded(orderId);
}

void PaymentCommands::refunded(const std::optional<QString>& orderId) {
  if (deps_.refresh) deps_.refresh();
  if (deps_.orderChanged) deps_.orderChanged(orderId);
}

}  // namespace ivrelt

#include "moc_payment_commands.cpp"
