#include "core/format/money_input.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>

#include "core/format/contact.h"

namespace ivrelt {

std::optional<QString> applyMoneyInputRule(QStringView newText) {
  // Anchored to the very end: "$" would also match before a final line break.
  static const QRegularExpression allowed(QRegularExpression::anchoredPattern(QStringLiteral("\\d*\\.?\\d{0,2}")));
  QString folded = asciiDigits(newText);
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
  if (shared.isNull()) shared = new MoneyInputValidator(QCoreApplication::instance());
  return shared.data();
}

std::optional<Decimal> parseMoneyInput(QStringView text) {
  const QString trimmed = text.trimmed().toString();
  if (trimmed.isEmpty() || trimmed == u".") return std::nullopt;
  return Decimal::parse(trimmed);
}

}  // namespace ivrelt
