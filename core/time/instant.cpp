/*
 * Converts between ISO 8601 text, QDateTime and a count of microseconds since 1970-01-01. A count
 * is either UTC or local civil time, meaning the clock reading itself encoded as if it were UTC,
 * and local_ tells the two apart. Parsing runs a Scanner over the text, and daysFromCivil turns
 * the date into days; formatting goes back through civilFromMicros. The system time zone matters
 * only once a local value becomes a real moment, as in toUtc().
 */
#include "core/time/instant.h"

#include <QDate>
#include <QTime>

#include <chrono>

namespace ivrelt {

namespace {

constexpr std::int64_t kSecondMicros = 1'000'000;
constexpr std::int64_t kDayMicros = 86'400 * kSecondMicros;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years start in March here, so a leap day is the last day of its year: 2024-02-29 counts as day
  // 365 of year 2023.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted by 399 to land in the era below.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 61
  // for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01, so the epoch itself yields 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month, day;
  unsigned hour, minute, second;
  unsigned micro;
};

// Rounds down where plain division rounds toward zero: -1 by 1000 gives -1, not 0. Times before
// 1970 depend on it.
constexpr std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The inverse of daysFromCivil plus the time of day. Flooring keeps rest within 0 to one day: -1
// gives day -1 and 23:59:59.999999 on 1969-12-31.
Civil civilFromMicros(std::int64_t micros) {
  const std::int64_t days = floorDivide(micros, kDayMicros);
  std::int64_t rest = micros - days * kDayMicros;
  Civil c{};
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096, this gives
  // 145999 / 365 = 399; without the final term it would reach 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  c.day = doy - (153 * mp + 2) / 5 + 1;
  c.month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the previous March-based year, so the calendar year is one
  // higher.
  c.year = static_cast<std::int64_t>(yoe) + era * 400 + (c.month <= 2);
  c.micro = static_cast<unsigned>(rest % kSecondMicros);
  rest /= kSecondMicros;
  c.second = static_cast<unsigned>(rest % 60);
  rest /= 60;
  c.minute = static_cast<unsigned>(rest % 60);
  c.hour = static_cast<unsigned>(rest / 60);
  return c;
}

constexpr bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr unsigned daysInMonth(std::int64_t y, unsigned m) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Indexes with m - 1, so m must be 1 to 12; parse() checks the month first.
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// A cursor over the text that reports the first failure with its offset.
class Scanner {
 public:
  explicit Scanner(QStringView text) : text_(text) {}

  bool atEnd() const { return pos_ >= text_.size(); }
  qsizetype pos() const { return pos_; }
  // At the end this is a null QChar, which matches none of the characters parse() looks for, so
  // callers can compare without checking atEnd().
  QChar peek() const { return atEnd() ? QChar() : text_[pos_]; }
  void skip() { ++pos_; }
  static bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

  // Exactly n ASCII digits.
  bool digits(int n, unsigned& out, const char* what) {
    // Collected apart from out, which is written only on success. A failure leaves the position on
    // the offending character, and that becomes the error offset.
    unsigned v = 0;
    for (int i = 0; i < n; ++i) {
      if (atEnd() || !isDigit(text_[pos_])) return fail(QStringLiteral("expected %1").arg(QLatin1String(what)));
      v = v * 10 + static_cast<unsigned>(text_[pos_].unicode() - u'0');
      ++pos_;
    }
    out = v;
    return true;
  }
  bool expect(QChar c) {
    if (peek() != c) return fail(QStringLiteral("expected '%1'").arg(c));
    ++pos_;
    return true;
  }
  bool fail(const QString& message) { return failAt(message, pos_); }
  bool failAt(const QString& message, qsizetype at) {
    // Later failures don't replace the first one.
    if (!failed_) error_ = {message, at};
    failed_ = true;
    return false;
  }
  // Returns nullopt so that parse() can record an error and leave in one statement.
  std::nullopt_t bad(const QString& message) { return bad(message, pos_); }
  std::nullopt_t bad(const QString& message, qsizetype at) {
    failAt(message, at);
    return std::nullopt;
  }
  const Instant::ParseError& error() const { return error_; }

 private:
  // A view, not a copy: the text must outlive the scanner.
  QStringView text_;
  qsizetype pos_ = 0;
  bool failed_ = false;
  Instant::ParseError error_;
};

// A date alone means local midnight, a time without a zone is local, and a time with a zone is
// converted to UTC.
std::optional<Instant> parse(Scanner& s) {
  unsigned year = 0, month = 0, day = 0;
  if (!s.digits(4, year, "a four-digit year") || !s.expect(u'-')) return std::nullopt;
  // Kept because digits() moves past the field: "2024-13-01" is reported at offset 5, where the
  // month starts, not at 7.
  const qsizetype monthAt = s.pos();
  if (!s.digits(2, month, "a two-digit month")) return std::nullopt;
  if (month < 1 || month > 12) return s.bad(QStringLiteral("month out of range"), monthAt);
  if (!s.expect(u'-')) return std::nullopt;
  const qsizetype dayAt = s.pos();
  if (!s.digits(2, day, "a two-digit day")) return std::nullopt;
  if (day < 1 || day > daysInMonth(year, month)) return s.bad(QStringLiteral("day out of range"), dayAt);
  const std::int64_t dayMicros = daysFromCivil(year, month, day) * kDayMicros;
  if (s.atEnd()) return Instant::fromLocalCivilMicros(dayMicros);

  if (s.peek() != u'T' && s.peek() != u' ') return s.bad(QStringLiteral("expected 'T' or a blank"));
  s.skip();
  unsigned hour = 0, minute = 0, second = 0;
  const qsizetype hourAt = s.pos();
  if (!s.digits(2, hour, "a two-digit hour")) return std::nullopt;
  if (hour > 23) return s.bad(QStringLiteral("hour out of range"), hourAt);
  if (!s.expect(u':')) return std::nullopt;
  const qsizetype minuteAt = s.pos();
  if (!s.digits(2, minute, "two-digit minutes")) return std::nullopt;
  if (minute > 59) return s.bad(QStringLiteral("minutes out of range"), minuteAt);
  // Seconds may be left out ("09:15Z"); a fraction only follows seconds.
  const bool hasSeconds = s.peek() == u':';
  if (hasSeconds) {
    s.skip();
    const qsizetype secondAt = s.pos();
    if (!s.digits(2, second, "two-digit seconds")) return std::nullopt;
    if (second > 59) return s.bad(QStringLiteral("seconds out of range"), secondAt);
  }

  std::int64_t micro = 0;
  if (hasSeconds && s.peek() == u'.') {
    s.skip();
    int n = 0;
    while (!s.atEnd() && Scanner::isDigit(s.peek())) {
      if (++n > 9) return s.bad(QStringLiteral("more than nine fraction digits"));
      // Digits seven to nine are accepted but dropped, not rounded: ".1234567" gives 123456.
      if (n <= 6) micro = micro * 10 + (s.peek().unicode() - u'0');
      s.skip();
    }
    if (n == 0) return s.bad(QStringLiteral("expected fraction digits"));
    // Scales short fractions to microseconds: ".5" becomes 500000.
    for (int i = n; i < 6; ++i) micro *= 10;
  }

  const std::int64_t civil = dayMicros + ((hour * 60 + minute) * 60 + second) * kSecondMicros + micro;
  if (s.atEnd()) return Instant::fromLocalCivilMicros(civil);

  std::int64_t offsetMinutes = 0;
  const QChar zone = s.peek();
  if (zone == u'Z' || zone == u'z') {
    s.skip();
  } else if (zone == u'+' || zone == u'-') {
    s.skip();
    unsigned oh = 0, om = 0;
    const qsizetype ohAt = s.pos();
    if (!s.digits(2, oh, "a two-digit offset hour")) return std::nullopt;
    if (oh > 23) return s.bad(QStringLiteral("offset hour out of range"), ohAt);
    // "+06" stands for "+06:00".
    if (!s.atEnd()) {
      // The colon is optional, so "+0630" and "+06:30" read the same.
      if (s.peek() == u':') s.skip();
      const qsizetype omAt = s.pos();
      if (!s.digits(2, om, "two-digit offset minutes")) return std::nullopt;
      if (om > 59) return s.bad(QStringLiteral("offset minutes out of range"), omAt);
    }
    // The sign covers hours and minutes together: "-05:30" is -330. The cast comes before the
    // multiplication because -1 times an unsigned value would wrap.
    offsetMinutes = (zone == u'-' ? -1 : 1) * static_cast<std::int64_t>(oh * 60 + om);
  } else {
    return s.bad(QStringLiteral("expected a zone ('Z' or an offset)"));
  }
  if (!s.atEnd()) return s.bad(QStringLiteral("unexpected text after the zone"));
  // Local time is UTC plus the offset, so the offset is subtracted: 09:15+06:00 is 03:15 UTC.
  return Instant::fromUtcMicros(civil - offsetMinutes * 60 * kSecondMicros);
}

// QTime holds milliseconds, so the last three digits of the microseconds are lost here.
QDateTime civilToQDateTime(std::int64_t micros, Qt::TimeSpec timeSpec) {
  const Civil c = civilFromMicros(micros);
  return QDateTime(QDate(static_cast<int>(c.year), static_cast<int>(c.month), static_cast<int>(c.day)),
                   QTime(static_cast<int>(c.hour), static_cast<int>(c.minute), static_cast<int>(c.second),
                         static_cast<int>(c.micro / 1000)),
                   timeSpec);
}

}  // namespace

Instant Instant::nowUtc() {
  const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  return fromUtcMicros(now.time_since_epoch().count());
}

std::optional<Instant> Instant::parseIso8601(QStringView text, ParseError* error) {
  Scanner s(text);
  std::optional<Instant> result = parse(s);
  // Written only on failure; after a success the caller's error keeps its old content.
  if (!result && error) *error = s.error();
  return result;
}

QString Instant::toIso8601() const {
  const Civil c = civilFromMicros(micros_);
  char buf[48];
  int n = std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02u:%02u:%02u.%03u", static_cast<long long>(c.year),
                        c.month, c.day, c.hour, c.minute, c.second, c.micro / 1000);
  // Microseconds appear only when needed: 123000 prints as ".123", 123456 as ".123456".
  if (c.micro % 1000 != 0) n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%03u", c.micro % 1000);
  // Overwrites the terminating null, which is fine because the length is passed on. Without the Z,
  // parseIso8601 reads the text as local again.
  if (!local_) buf[n++] = 'Z';
  return QString::fromLatin1(buf, n);
}

Instant Instant::toUtc() const {
  if (!local_) return *this;
  // Saves the 0 to 999 microseconds that QDateTime can't carry, to add them back after the zone
  // conversion.
  const std::int64_t subMilli = micros_ - floorDivide(micros_, 1000) * 1000;
  const QDateTime local = civilToQDateTime(micros_, Qt::LocalTime);
  return fromUtcMicros(local.toMSecsSinceEpoch() * 1000 + subMilli);
}

QDateTime Instant::toQDateTime() const {
  if (local_) return civilToQDateTime(micros_, Qt::LocalTime);
  return QDateTime::fromMSecsSinceEpoch(floorDivide(micros_, 1000), Qt::UTC);
}

std::optional<Instant> Instant::fromQDateTime(const QDateTime& dateTime) {
  if (!dateTime.isValid()) return std::nullopt;
  // Local values keep their date and clock reading without a zone conversion; other time specs go
  // through the epoch to UTC.
  if (dateTime.timeSpec() == Qt::LocalTime) {
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    const std::int64_t days = daysFromCivil(d.year(), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return fromLocalCivilMicros(days * kDayMicros + static_cast<std::int64_t>(t.msecsSinceStartOfDay()) * 1000);
  }
  return fromUtcMicros(dateTime.toMSecsSinceEpoch() * 1000);
}

size_t qHash(const Instant& instant, size_t seed) noexcept {
  // The flag is mixed in because the same count means different things for local and UTC values.
  return qHashMulti(seed, instant.micros(), instant.isLocal());
}

}  // namespace ivrelt
