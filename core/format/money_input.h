#pragma once
// The one input rule of every money field, and reading what such a field holds.
#include <QString>
#include <QStringView>
#include <QValidator>

#include <optional>

#include "core/money/decimal.h"

namespace ivrelt {

// The rule for the field's text after a change: its Bengali digits as ASCII digits when the
// result is ASCII digits with at most one point and at most two digits after it; nothing when
// the change is to be refused (the field keeps its text and cursor).
std::optional<QString> applyMoneyInputRule(QStringView newText);

// The rule as a validator: the line edit refuses a change the rule refuses and shows the
// folded digits of one it accepts (the cursor stays, a digit is one unit either way).
class MoneyInputValidator : public QValidator {
  Q_OBJECT
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
};

// The validator shared by every money field, made on first use and owned by the application.
QValidator* moneyInputValidator();

// The trimmed text as a number; nothing for an empty text, a lone point or anything that is
// not a number. A text without a point gives a whole value.
std::optional<Decimal> parseMoneyInput(QStringView text);

// The whole part of a counter amount has at most as many digits as the number pad lets one have.
inline constexpr qsizetype kAmountDigits = 9;

// The counter's filter of money fields: Latin digits (at most kAmountDigits before the point), at
// most one point and at most two decimals. A typed key that does not fit is refused and the text
// stays as it was (also in the middle of the text, where cutting the rest off would lose what was
// typed); other edits, such as a paste, keep the longest leading part that fits ("1,000" leaves
// "1"). Bengali digits never enter.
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

// The leading part of the text that a counter money field keeps.
QString moneyPrefix(const QString& text);

// A money field's text as an amount: commas removed, trimmed, a plain decimal ("5." and ".5"
// read); none when it does not read or is below zero.
std::optional<Decimal> parseInput(const QString& text);

}  // namespace ivrelt
