#pragma once
// The settings screens' readers of the free JSON objects that store and connection records
// carry, and their check of a typed amount. These are the settings screens' own rules, apart
// from the amount checks of the payment and order screens (which know a maximum).
#include <QString>

#include <optional>

#include "core/api/json.h"
#include "core/time/instant.h"
#include "l10n/strings.h"

namespace ivrelt::settings {

// A copy of an object with its entries in their order; anything else is an empty object.
Json asJsonMap(const Json& value);
// A number as it is; a text that reads as a number; none otherwise (and for NaN or infinity).
std::optional<double> asNum(const Json& value);
// asNum written back: a whole number without a fraction ("12"), else the shortest text that
// reads back as the number ("12.5"); empty for none.
QString amountText(const Json& value);

// A typed amount: trimmed, Bengali digits folded; empty gives none, as does anything that is
// not a finite number. ".5" and "5." read.
std::optional<double> parseAmount(const QString& text);

// How long ago, as the settings screens say it (a connection's last test, a member's last
// sign-in): "just now" below 90 seconds and for a time in the future, then "{count}m ago",
// "{count}h ago" below 48 hours and "{count}d ago", each step rounded to the nearest whole
// number, halves up. Apart from core/format's relativeTime, which the lists use.
QString relativeTime(const PosStrings& strings, const Instant& time, const Instant& now = Instant::nowUtc());

enum class AmountProblem { invalid, negative };
// "AmountProblem.invalid"
QString toString(AmountProblem problem);
// None when the text is acceptable, a blank one included: whether a value is required is the
// caller's. At most two decimals, ASCII digits after folding, no separators.
std::optional<AmountProblem> amountProblem(const QString& text);

}  // namespace ivrelt::settings
