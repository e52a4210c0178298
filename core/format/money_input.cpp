/*
 * Two independent ways to filter and read money text. One folds the digits and then accepts or
 * refuses the whole text by a pattern. The other keeps a leading part and remembers what it last
 * let through, so it can tell a typed key from other edits. Both validators rewrite the field's
 * text in place, and a separate reader turns that text into a Decimal.
 */
#include "core/format/money_input.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

#include "core/format/contact.h"

namespace ivrelt {

std::optional<QString> applyMoneyInputRule(QStringView newText) {
  // Anchored to the very end: "$" would also match before a final line break.
  static const QRegularExpression allowed(QRegularExpression::anchoredPattern(QStringLiteral("\\d*\\.?\\d{0,2}")));
  QString folded = asciiDigits(newText);
  // An empty text, "." and "5." pass too, since a number is typed key by key; parseMoneyInput
  // gives nothing for the first two.
  if (!allowed.match(folded).hasMatch()) return std::nullopt;
  return folded;
}

QValidator::State MoneyInputValidator::validate(QString& input, int& /*position*/) const {
  auto accepted = applyMoneyInputRule(input);
  if (!accepted) return Invalid;
  input = std::move(*accepted);
  return Acceptable;
}

QValidator* moneyInputValidator() {
  static QPointer<MoneyInputValidator> shared;
  // The QPointer turns null when the application deletes the validator, so a dangling pointer is
  // never returned.
  if (shared.isNull()) shared = new MoneyInputValidator(QCoreApplication::instance());
  return shared.data();
}

std::optional<Decimal> parseMoneyInput(QStringView text) {
  const QString trimmed = text.trimmed().toString();
  if (trimmed.isEmpty() || trimmed == u".") return std::nullopt;
  return Decimal::parse(trimmed);
}

namespace {

bool isCounterLatinDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

QString moneyPrefix(const QString& text) {
  // "1234567890" stops after nine digits, and as a digit rather than a point follows, "123456789"
  // is kept.
  qsizetype i = 0;
  while (i < text.size() && i < kAmountDigits && isCounterLatinDigit(text[i])) ++i;
  if (i < text.size() && text[i] == QLatin1Char('.')) {
    ++i;
    const qsizetype decimalsFrom = i;
    while (i < text.size() && i - decimalsFrom < 2 && isCounterLatinDigit(text[i])) ++i;
  }
  return text.left(i);
}

QValidator::State MoneyValidator::validate(QString& input, int& pos) const {
  const QString kept = moneyPrefix(input);
  // The kept text is a prefix of the input, so equal sizes mean equal texts.
  if (kept.size() == input.size()) {
    accepted_ = input;
    return Acceptable;
  }
  // One key typed into the accepted text that does not fit: refuse it, the text stays.
  const bool oneKey = pos > 0 && pos <= input.size() && input.size() == accepted_.size() + 1 &&
                      input.left(pos - 1) + input.mid(pos) == accepted_;
  // With "12.34" accepted, "12.345" at position 6 gives left(5) + mid(6) = "12.34", a match;
  // accepted_ stays, as the field does.
  if (oneKey) return Invalid;
  input = kept;
  // The cursor may not point past the shortened text.
  pos = std::min(pos, int(kept.size()));
  accepted_ = kept;
  return Acceptable;
}

QValidator* moneyInput(QObject* parent) { return new MoneyValidator(parent); }

std::optional<Decimal> parseInput(const QString& text) {
  QString t = text;
  t.remove(QLatin1Char(','));
  const std::optional<Decimal> value = Decimal::parse(t.trimmed());
  if (!value || value->isNegative()) return std::nullopt;
  return value;
}

}  // namespace ivrelt

#include "moc_money_input.cpp"
