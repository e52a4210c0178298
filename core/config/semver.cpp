/*
 * Compares two version texts one number at a time, from the left, until a pair differs. For each
 * position partAt cuts the number out of the text and readPart turns it into an integer; nothing
 * is kept between rounds.
 */
#include "core/config/semver.h"

#include <QList>
#include <QStringView>
#include <charconv>
#include <cstdint>
#include <string>

namespace ivrelt {

namespace {

// Plain ASCII digits only; signs, blanks and values beyond 64 bits read as 0.
std::int64_t readPart(QStringView piece) {
  if (piece.isEmpty()) return 0;
  std::string digits;
  digits.reserve(static_cast<std::size_t>(piece.size()));
  for (QChar c : piece) {
    if (c < u'0' || c > u'9') return 0;
    digits += static_cast<char>(c.unicode());
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

std::int64_t partAt(QStringView version, int index) {
  // The suffix must go before the split because it may hold dots: "1.2-beta.4" becomes "1.2",
  // whose third number is 0, not 4.
  qsizetype cut = version.size();
  for (qsizetype i = 0; i < version.size(); ++i) {
    if (version[i] == u'+' || version[i] == u'-') {
      cut = i;
      break;
    }
  }
  const auto pieces = version.left(cut).split(u'.');
  return index < pieces.size() ? readPart(pieces[index]) : 0;
}

}  // namespace

int compareVersions(const QString& a, const QString& b) {
  for (int i = 0; i < 3; ++i) {
    const std::int64_t x = partAt(a, i);
    const std::int64_t y = partAt(b, i);
    // Compared as numbers, so 1.10.0 is newer than 1.9.0, which text order would reverse.
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace ivrelt
