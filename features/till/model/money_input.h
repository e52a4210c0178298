#pragma once
// The input filter and the reading of every money field of the counter.
#include <QString>
#include <QValidator>

#include <optional>

#include "core/money/decimal.h"

namespace ivrelt {

// The whole part of an amount has at most as many digits as the number pad lets one have.
inline constexpr qsizetype kAmountDigits = 9;

// Keeps a money field to Latin digits (at most kAmountDigits before the point), at most one
// point and at most two decimals. A typed
// key that does not fit is refused and the text stays as it was (also in the middle of the
// text, where cutting the rest off would lose what was typed); other edits, such as a paste,
// keep the longest leading part that fits ("1,000" leaves "1"). Bengali digits never enter.
class MoneyValidator : public QValidator {
  Q_OBJECT
 public:
  explicit MoneyValidator(QObject* parent = nullptr) : QValidator(parent) {}
  State validate(QString& input, int& pos) const override;

 private:
  // The text last let through: tells a typed key from a paste. One filter serves one field.
  mutable QString accepted_;
};

// The filter for one money field, owned by `parent` (the field).
QValidator* moneyInput(QObject* parent);

// The leading part of the text that a money field keeps.
QString moneyPrefix(const QString& text);

// A money field's text as an amount: commas removed, trimmed, a plain decimal ("5." and ".5"
// read); none when it does not read or is below zero.
std::optional<Decimal> parseInput(const QString& text);

}  // namespace ivrelt
