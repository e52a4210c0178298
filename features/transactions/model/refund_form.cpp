/*
 * Holds the decisions of a gateway refund as functions without state, to be called in the order of
 * the dialog. checkRefund judges the input, refundAmount then settles the amount, and
 * refundQuestion and refundRequest are built from that one value, so the person confirms what is
 * sent. refundAnswerReadable and refundToast deal with the answer. Whether part of a payment may
 * go back is decided by refundPartialAllowed alone, and the check and the amount both follow it.
 */
#include "features/transactions/model/refund_form.h"

#include <QStringList>

#include "core/api/endpoint_support.h"
#include "core/money/money.h"
#include "core/orders/order_money.h"
#include "l10n/strings.h"

namespace ivrelt {

bool refundPartialAllowed(const GatewayRefundInput& input) {
  return !input.capabilities || input.capabilities->partialRefund;
}

QString refundInitialAmount(const GatewayRefundInput& input) { return input.refundable.toStringFixed(2); }

QString refundNotes(const PosStrings& strings, const GatewayRefundInput& input) {
  const StringArgs gateway{{QStringLiteral("gateway"), input.gateway}};
  QStringList notes;
  if (!refundPartialAllowed(input)) notes << strings("desk.transactions.wholeOnly", gateway);
  if (input.capabilities && input.capabilities->refundOnce) notes << strings("desk.transactions.refundOnce", gateway);
  return notes.join(QLatin1Char(' '));
}

RefundProblems checkRefund(const PosStrings& strings, const GatewayRefundInput& input, const QString& amountText,
                           const QString& reason) {
  RefundProblems out;
  // A gateway that refunds only the whole payment sends the refundable amount, whatever is shown.
  const QString amount = refundPartialAllowed(input) ? amountText : refundInitialAmount(input);
  if (const std::optional<orders::AmountProblem> problem = orders::checkAmount(amount, input.refundable)) {
    // With 40.00 refundable, typing 50 names the 40.00 limit; other problems get the general text.
    out.amount = *problem == orders::AmountProblem::tooMuch
                     ? strings("desk.transactions.refundTooMuch",
                               {{QStringLiteral("amount"), money(input.refundable, input.currency)}})
                     : strings("m.amountInvalid");
  }
  // A reason of blanks alone counts as missing, in line with refundRequest, which trims it before
  // sending.
  if (reason.trimmed().isEmpty()) out.reason = strings("m.fieldRequired");
  return out;
}

Decimal refundAmount(const GatewayRefundInput& input, const QString& amountText) {
  if (!refundPartialAllowed(input)) return input.refundable;
  // A text that does not read gives zero instead of failing, which is why checkRefund has to come
  // first.
  return orders::parseAmount(amountText).value_or(Decimal());
}

ConfirmRequest refundQuestion(const PosStrings& strings, const GatewayRefundInput& input, const Decimal& amount) {
  const QString shown = money(amount, input.currency);
  const StringArgs args{{QStringLiteral("amount"), shown}, {QStringLiteral("gateway"), input.gateway}};
  return ConfirmRequest{.confirmLabel = strings("desk.transactions.refundAmount", args),
                        .title = strings("desk.transactions.refundConfirmTitle", args),
                        .body = strings("desk.transactions.refundConfirmBody", args),
                        .danger = true};
}

KeyedRequest refundRequest(const QString& orderId, const Decimal& amount, const QString& reason) {
  api::PaymentRefundInputDto body;
  // Sent as text with two decimals, so 12.5 goes out as "12.50".
  body.amount = amount.toStringFixed(2);
  body.reason = reason.trimmed();
  return KeyedRequest{
      "POST",
      QStringLiteral("/api/v1/app/payments/orders/") + api::detail::pathSegment(orderId) + QStringLiteral("/refund"),
      writeBody(body.toJson())};
}

bool refundAnswerReadable(const Json& answer) {
  try {
    (void)api::RefundResponseDto::fromJson(answer);
    return true;
  } catch (...) {
    // Whatever the parser throws means the same here: the answer cannot be read, and that says
    // nothing about whether the refund took place.
    return false;
  }
}

RefundToast refundToast(const PosStrings& strings, const GatewayRefundInput& input,
                        const api::RefundResponseDto& reply) {
  const StringArgs gateway{{QStringLiteral("gateway"), input.gateway}};
  if (reply.status == api::RefundResponseDtoStatus::completed) {
    // Shows the amount from the reply, not the one that was asked for.
    return {strings("desk.transactions.refunded", {{QStringLiteral("amount"), money(reply.amount, input.currency)},
                                                   {QStringLiteral("gateway"), input.gateway}}),
            ToastTone::good};
  }
  // The gateway said no: nothing is on its way back, which "still processing" would hide.
  if (reply.status == api::RefundResponseDtoStatus::failed)
    return {strings("desk.transactions.refundFailed", gateway), ToastTone::bad};
  // Reached by each status other than completed and failed, an unknown one included, so nothing is
  // claimed that the gateway did not say.
  return {strings("desk.transactions.refundProcessing", gateway), ToastTone::plain};
}

}  // namespace ivrelt
