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

}  // namespace ivrelt
