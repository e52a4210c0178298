/*
 * Reads typed and received amounts into Decimal and works out what may still be refunded. Typed
 * text is held to a strict pattern and can be refused, while received totals fall back to zero, so
 * the refund sums always give a number.
 */
#include "core/orders/order_money.h"

#include <QRegularExpression>

#include "core/format/contact.h"

namespace ivrelt::orders {

namespace {

// The result always holds a value, which is why callers dereference it unchecked.
std::optional<Decimal> readOrZero(const QString& text) {
  std::optional<Decimal> value = Decimal::parse(text.trimmed());
  return value ? value : std::optional<Decimal>(Decimal());
}

}  // namespace

std::optional<Decimal> parseAmount(QStringView text) {
  static const QRegularExpression pattern(QStringLiteral("^(\\d+(\\.\\d{1,2})?|\\.\\d{1,2})$"));
  // Folding comes before the digit check below, which would otherwise refuse Bengali digits.
  QString folded = asciiDigits(text.trimmed());
  // \d would also take other scripts' digits; only ASCII ones are money here.
  for (const QChar c : folded) {
    if (c.isDigit() && (c < u'0' || c > u'9')) return std::nullopt;
  }
  if (!pattern.match(folded).hasMatch()) return std::nullopt;
  if (folded.startsWith(u'.')) folded.prepend(u'0');
  return Decimal::parse(folded);
}

std::optional<AmountProblem> checkAmount(QStringView text, const Decimal& largest) {
  const std::optional<Decimal> amount = parseAmount(text);
  // An empty result from checkAmount means the amount is acceptable, so unreadable text must be
  // reported here.
  if (!amount || *amount <= Decimal()) return AmountProblem::invalid;
  if (*amount > largest) return AmountProblem::tooMuch;
  return std::nullopt;
}

Decimal refundableOnOrder(const QString& totalPaid, const QString& totalRefunded) {
  const Decimal rest = *readOrZero(totalPaid) - *readOrZero(totalRefunded);
  return rest.isNegative() ? Decimal() : rest;
}

// A captured 1000 with 200 PENDING and 300 FAILED leaves 800.
Decimal refundableOnPayment(const QString& amount, const std::vector<RefundPair>& refunds, const QString& status) {
  if (status != u"CAPTURED") return Decimal();
  Decimal rest = *readOrZero(amount);
  for (const RefundPair& refund : refunds) {
    if (refund.status != u"FAILED") rest -= *readOrZero(refund.amount);
  }
  return rest.isNegative() ? Decimal() : rest;
}

Json apiNumber(const Decimal& amount) { return amount.toJsonNumberWholeAsInteger(); }

}  // namespace ivrelt::orders
