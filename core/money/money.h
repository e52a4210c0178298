#pragma once
// Reading money from the service's decimal text and showing it, always in Latin digits.
#include <QString>
#include <QStringView>

#include <concepts>
#include <optional>

#include "core/api/json.h"
#include "core/money/decimal.h"

namespace ivrelt {

// The trimmed text as a plain decimal number; 0 for none, empty or anything else
// (thousands separators, currency symbols, Bengali digits).
Decimal parseMoney(const std::optional<QString>& text);

// total - paid, never below 0; each read as parseMoney reads it.
Decimal balanceDue(const std::optional<QString>& total, const std::optional<QString>& paid);

// "৳" for BDT, "$", "€", "£", "₹" for USD, EUR, GBP, INR; any other code unchanged.
QString currencySymbol(QStringView currencyCode);

struct MoneyFormat {
  QString locale = QStringLiteral("en");  // a code beginning "bn" groups Indian-style
  bool wholeWhenRound = false;            // no decimals for an amount without fraction
};

// "৳12,34,567.50" ({.locale = "bn"}), "৳1,234,567.50", "-৳5.00", "JPY 1,250" ({.wholeWhenRound = true}).
// More than two decimals are rounded half away from zero.
QString formatMoney(const Decimal& amount, QStringView currencyCode, const MoneyFormat& format = {});

// The short form with thousands, lakhs and crores: "৳1.2K", "৳12L", "৳1.2Cr", "-৳950".
QString formatMoneyCompact(const Decimal& amount, QStringView currencyCode);

// formatMoney with Indian grouping of a value of any kind the service or a screen holds:
// a decimal, decimal text, a number (its shortest text), a JSON value; none, empty text and
// JSON null show 0. A value that does not read (too large, "1,250", not a number) is never
// shown as an amount: its text as received, a dash for a JSON list or object; each distinct
// one is reported once as a critical message.
QString money(const Decimal& value, QStringView currencyCode);
QString money(const QString& value, QStringView currencyCode);
QString money(const std::optional<QString>& value, QStringView currencyCode);
QString money(double value, QStringView currencyCode);
template <std::integral I>
requires(!std::same_as<I, bool>) QString money(I value, QStringView currencyCode) {
  return money(Decimal(value), currencyCode);
}
QString money(const Json& value, QStringView currencyCode);

}  // namespace ivrelt
