/*
 * Turns stored JSON values and typed amounts into finite numbers, and numbers and times back into
 * text. Text from JSON (asNum) and text typed by a person (parseAmount, amountProblem) both end in
 * readNumber, so one syntax rule and one finiteness rule hold for both. Input that does not read
 * gives an empty optional or an empty text.
 */
#include "core/settings/settings_values.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

#include "core/format/contact.h"

namespace ivrelt::settings {

namespace {

std::optional<double> finite(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// Whole or decimal syntax, with an optional sign and exponent; no blanks, no separators.
std::optional<double> readNumber(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  if (!number.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok) return std::nullopt;
  return finite(value);
}

}  // namespace

Json asJsonMap(const Json& value) {
  if (!value.is_object()) return Json::object();
  return value;
}

std::optional<double> asNum(const Json& value) {
  if (value.is_number()) return finite(value.get<double>());
  // Digits are not folded here, unlike in parseAmount: a stored text in Bengali digits gives none.
  if (value.is_string()) return readNumber(QString::fromStdString(value.get<std::string>()).trimmed());
  return std::nullopt;
}

QString amountText(const Json& value) {
  const std::optional<double> n = asNum(value);
  if (!n) return {};
  if (*n == std::trunc(*n)) return QString::number(*n, 'f', 0);
  return QString::number(*n, 'f', QLocale::FloatingPointShortest);
}

std::optional<double> parseAmount(const QString& text) {
  const QString t = asciiDigits(text.trimmed());
  if (t.isEmpty()) return std::nullopt;
  return readNumber(t);
}

QString toString(AmountProblem problem) {
  return problem == AmountProblem::invalid ? QStringLiteral("AmountProblem.invalid")
                                           : QStringLiteral("AmountProblem.negative");
}

std::optional<AmountProblem> amountProblem(const QString& text) {
  static const QRegularExpression shape(QStringLiteral("^-?[0-9]*\\.?[0-9]{0,2}$"));
  const QString t = asciiDigits(text.trimmed());
  if (t.isEmpty()) return std::nullopt;
  // Every part of the shape is optional, so it lets "." and "-" through; "-." passes this line too
  // and fails in readNumber. Shape comes before sign: "-1.234" is invalid, not negative.
  if (!shape.match(t).hasMatch() || t == u"." || t == u"-") return AmountProblem::invalid;
  const std::optional<double> value = readNumber(t);
  if (!value) return AmountProblem::invalid;
  if (*value < 0) return AmountProblem::negative;
  return std::nullopt;
}

QString relativeTime(const PosStrings& strings, const Instant& time, const Instant& now) {
  // Whole seconds, toward zero; each later step rounds the one before it, halves away from zero.
  const std::int64_t seconds = (now.utcMicros() - time.utcMicros()) / 1'000'000;
  // 90 seconds already round to 2 minutes, so a count of 1 minute never appears.
  if (seconds < 90) return strings("desk.settings.ago.now");
  const long long minutes = std::llround(double(seconds) / 60.0);
  if (minutes < 60) return strings("desk.settings.ago.minutes", {{QStringLiteral("count"), minutes}});
  // Rounding the rounded minutes can differ from rounding the seconds: 5370 seconds are 89.5
  // minutes, so 90, then 1.5 hours, so 2.
  const long long hours = std::llround(double(minutes) / 60.0);
  if (hours < 48) return strings("desk.settings.ago.hours", {{QStringLiteral("count"), hours}});
  const long long days = std::llround(double(hours) / 24.0);
  return strings("desk.settings.ago.days", {{QStringLiteral("count"), days}});
}

}  // namespace ivrelt::settings
