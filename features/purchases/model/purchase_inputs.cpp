/*
 * Turns the raw text of the purchase dialogs into values. Numbers pass through asciiDigits before
 * parsing, and lists of serials are cut at separators, trimmed and rid of empty pieces. A failed
 * read comes back as nullopt, so the caller picks the fallback. repeatedSerial compares exactly,
 * so "a1" and "A1" are two serials.
 */
#include "features/purchases/model/purchase_inputs.h"

#include <QRegularExpression>
#include <QSet>

#include <chrono>

#include "core/format/contact.h"
#include "core/format/money_input.h"

namespace ivrelt {

namespace {

QStringList splitPieces(const QString& text, const QRegularExpression& separators) {
  QStringList out;
  for (const QString& piece : text.split(separators)) {
    const QString trimmed = piece.trimmed();
    if (!trimmed.isEmpty()) out.push_back(trimmed);
  }
  return out;
}

}  // namespace

std::optional<qint64> readWholeNumber(QStringView text) {
  // At most 18 digits are let through, which fits a qint64, so toLongLong cannot overflow; "1.5"
  // and "" do not match.
  static const QRegularExpression whole(QRegularExpression::anchoredPattern(QStringLiteral("[-+]?[0-9]{1,18}")));
  const QString folded = asciiDigits(text.trimmed());
  if (!whole.match(folded).hasMatch()) return std::nullopt;
  return folded.toLongLong();
}

std::optional<Decimal> readAmount(QStringView text) { return parseMoneyInput(asciiDigits(text)); }

QStringList receiveSerials(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[\\n,;]+"));
  return splitPieces(text, separators);
}

QStringList returnCodes(const QString& text) {
  // A space splits here: "A1 B2" is two codes, while receiveSerials keeps it as one.
  static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
  return splitPieces(text, separators);
}

std::optional<QString> repeatedSerial(const QStringList& serials) {
  QSet<QString> seen;
  for (const QString& serial : serials) {
    if (seen.contains(serial)) return serial;
    seen.insert(serial);
  }
  return std::nullopt;
}

QString openingStamp() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return QString::number(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

}  // namespace ivrelt
