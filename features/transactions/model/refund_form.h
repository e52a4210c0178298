#pragma once
// The gateway refund dialog's rules without its widgets: what the amount field starts with and
// whether it can be changed, the notes under it, the checks on Refund, the request and what the
// answer tells the person.
#include <QString>

#include <optional>

#include "core/api/generated/models/payments.h"
#include "core/form/opening_key.h"
#include "core/money/decimal.h"
#include "core/screen/feedback.h"
#include "core/screen/toast_tone.h"

namespace ivrelt {

class PosStrings;

inline constexpr int kRefundReasonMax = 255;

struct GatewayRefundInput {
  std::optional<api::GatewayCapabilitiesDto> capabilities;
  QString currency;
  QString gateway;
  QString orderId;
  Decimal refundable;
};

// Without capabilities a gateway is taken to allow part of a payment back.
bool refundPartialAllowed(const GatewayRefundInput& input);
// The refundable amount with exactly two decimals.
QString refundInitialAmount(const GatewayRefundInput& input);
// The notes under the amount joined by a blank; empty when there are none.
QString refundNotes(const PosStrings& strings, const GatewayRefundInput& input);

struct RefundProblems {
  std::optional<QString> amount;
  std::optional<QString> reason;
  bool any() const { return amount || reason; }
};
RefundProblems checkRefund(const PosStrings& strings, const GatewayRefundInput& input, const QString& amountText,
                           const QString& reason);
// The typed amount when part may go back, else the whole refundable amount. Only after checkRefund
// found nothing.
Decimal refundAmount(const GatewayRefundInput& input, const QString& amountText);

ConfirmRequest refundQuestion(const PosStrings& strings, const GatewayRefundInput& input, const Decimal& amount);
KeyedRequest refundRequest(const QString& orderId, const Decimal& amount, const QString& reason);
// An answer that does not read as a refund leaves the outcome unknown.
bool refundAnswerReadable(const Json& answer);

struct RefundToast {
  QString text;
  ToastTone tone = ToastTone::plain;
  friend bool operator==(const RefundToast&, const RefundToast&) = default;
};
RefundToast refundToast(const PosStrings& strings, const GatewayRefundInput& input,
                        const api::RefundResponseDto& reply);

}  // namespace ivrelt
