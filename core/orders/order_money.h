#pragma once
// The rules every order screen (and the gateway payment screens) read, check and send typed money
// with. Free of any screen state: they take texts and give decimals.
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

#include "core/api/json.h"
#include "core/money/decimal.h"

namespace ivrelt::orders {

// A typed amount: surrounding blanks and Bengali digits allowed, then digits with at most two
// decimals (".5" reads as 0.5); no sign, no separators, no point without a digit after it.
std::optional<Decimal> parseAmount(QStringView text);

enum class AmountProblem { invalid, tooMuch };

// invalid for an unreadable amount or one at or below zero, tooMuch above `largest` (equal is fine).
std::optional<AmountProblem> checkAmount(QStringView text, const Decimal& largest);

// Paid minus refunded, never below 0; unreadable texts count as 0.
Decimal refundableOnOrder(const QString& totalPaid, const QString& totalRefunded);

struct RefundPair {
  QString amount;
  QString status;
};

// What one payment can still give back: nothing unless it was captured; every refund but a
// failed one counts as spent (a pending refund is money already on its way back).
Decimal refundableOnPayment(const QString& amount, const std::vector<RefundPair>& refunds, const QString& status);

// The JSON number sent for an amount, made from its shortest text: 1250 as an integer, 1250.5
// with its decimals.
Json apiNumber(const Decimal& amount);

}  // namespace ivrelt::orders
