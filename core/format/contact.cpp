/*
 * Turns typed phone numbers and profile handles into one form for comparing and sending. Phone
 * text is trimmed, its Bengali digits are folded and its filler characters removed before any
 * pattern is tried; text that fits no rule comes back cleaned, not rejected.
 */
#include "core/format/contact.h"

namespace ivrelt {

namespace {

bool isPhoneFiller(QChar c) { return c.isSpace() || c == u'(' || c == u')' || c == u'-' || c == u'.'; }

}  // namespace

QString asciiDigits(QStringView text) {
  QString out = text.toString();
  // Bengali digits are single UTF-16 units and no surrogate falls in their range, so a
  // character outside the basic plane passes whole.
  for (QChar& c : out) {
    // U+09E9 lies 3 above U+09E6 and becomes '3'.
    if (c.unicode() >= 0x09E6 && c.unicode() <= 0x09EF) c = QChar(u'0' + (c.unicode() - 0x09E6));
  }
  return out;
}

QString normalizePhone(QStringView text) {
  const QString folded = asciiDigits(text.trimmed());
  QString cleaned;
  cleaned.reserve(folded.size());
  for (QChar c : folded)
    if (!isPhoneFiller(c)) cleaned += c;

  // The patterns accept ASCII digits only, so they rely on the folding above. Both are anchored:
  // one digit too many and the number is not given a country code.
  static const QRegularExpression localMobile(QStringLiteral("^01[3-9]\\d{8}$"));
  static const QRegularExpression countryMobile(QStringLiteral("^8801[3-9]\\d{8}$"));
  if (cleaned.isEmpty() || cleaned.startsWith(u'+')) return cleaned;
  if (cleaned.startsWith(u"00")) return u'+' + cleaned.mid(2);
  // "01712345678" already has the 0 of +880, so only "+88" is added, giving "+8801712345678".
  if (localMobile.match(cleaned).hasMatch()) return QStringLiteral("+88") + cleaned;
  if (countryMobile.match(cleaned).hasMatch()) return u'+' + cleaned;
  return cleaned;
}

bool isBdMobile(QStringView text) {
  static const QRegularExpression bdMobile(QStringLiteral("^\\+8801[3-9]\\d{8}$"));
  return bdMobile.match(normalizePhone(text)).hasMatch();
}

const QRegularExpression& e164() {
  static const QRegularExpression pattern(QStringLiteral("^\\+[1-9]\\d{7,14}$"));
  return pattern;
}

QString normalizeSocial(QStringView text, QStringView baseAddress) {
  const QStringView trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {};
  static const QRegularExpression webLink(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
  if (webLink.match(trimmed.toString()).hasMatch()) return trimmed.toString();
  if (trimmed.startsWith(u"www.")) return QStringLiteral("https://") + trimmed.toString();
  QString out = baseAddress.toString();
  // Nothing is put between the two parts, so baseAddress must bring its own closing slash.
  out += trimmed.startsWith(u'@') ? trimmed.sliced(1) : trimmed;
  return out;
}

}  // namespace ivrelt
