/*
 * Keeps an amount field to Latin digits with at most two decimals, and reads such text as a
 * Decimal. MoneyValidator compares the input with moneyPrefix, its longest fitting start, and
 * remembers the last accepted text to tell one typed key from a larger change. parseInput works on
 * its own and needs no validated text.
 */
#include "features/till/model/money_input.h"

#include <algorithm>

namespace ivrelt {

namespace {

// QChar::isDigit would also let digits of other scripts through.
bool isLatinDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

QString moneyPrefix(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && i < kAmountDigits && isLatinDigit(text[i])) ++i;
  // A bare point is kept, so "12." can grow into "12.5", while "12.345" is cut to "12.34".
  if (i < text.size() && text[i] == QLatin1Char('.')) {
    ++i;
    const qsizetype decimalsFrom = i;
    while (i < text.size() && i - decimalsFrom < 2 && isLatinDigit(text[i])) ++i;
  }
  return text.left(i);
}

QValidator::State MoneyValidator::validate(QString& input, int& pos) const {
  const QString kept = moneyPrefix(input);
  if (kept.size() == input.size()) {
    accepted_ = input;
    return Acceptable;
  }
  // One key typed into the accepted text that does not fit: refuse it, the text stays.
  const bool oneKey = pos > 0 && pos <= input.size() && input.size() == accepted_.size() + 1 &&
                      input.left(pos - 1) + input.mid(pos) == accepted_;
  if (oneKey) return Invalid;
  // A larger change, such as a paste, is cut to the part that fits, and the cursor is pulled back
  // inside it.
  input = kept;
  pos = std::min(pos, int(kept.size()));
  accepted_ = kept;
  return Acceptable;
}

QValidator* moneyInput(QObject* parent) { return new MoneyValidator(parent); }

std::optional<Decimal> parseInput(const QString& text) {
  QString t = text;
  // Commas are dropped wherever they stand: "1,250.50" reads as 1250.50.
  t.remove(QLatin1Char(','));
  const std::optional<Decimal> value = Decimal::parse(t.trimmed());
  if (!value || value->isNegative()) return std::nullopt;
  return value;
}

}  // namespace ivrelt
