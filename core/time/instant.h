#pragma once
// A point in time with microsecond precision, either in UTC or in local civil time.
//
// A local instant keeps its civil date and time (stored as if it were UTC and flagged local),
// so equality, hashing and text round trips never depend on the machine's time zone; only
// toUtc()/utcMicros()/toQDateTime() consult the zone.
#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

namespace ivrelt {

class Instant {
 public:
  // Why a text is not an ISO-8601 date-time; offset is the index of the offending character.
  struct ParseError {
    QString message;
    qsizetype offset = 0;
  };

  // The Unix epoch, UTC.
  constexpr Instant() = default;

  static constexpr Instant fromUtcMicros(std::int64_t micros) { return Instant(micros, false); }
  // Civil (wall-clock) time counted as microseconds from 1970-01-01T00:00:00 without a zone.
  static constexpr Instant fromLocalCivilMicros(std::int64_t micros) { return Instant(micros, true); }
  static Instant nowUtc();

  // Accepts "YYYY-MM-DD" (local midnight) and "YYYY-MM-DD[T| ]HH:MM[:SS[.f{1,9}]][zone]" where
  // zone is "Z", "+HH:MM", "-HH:MM", "+HHMM" or "+HH" (UTC, offset applied) or nothing (local).
  // Fraction digits beyond microseconds are dropped.
  static std::optional<Instant> parseIso8601(QStringView text, ParseError* error = nullptr);

  // "YYYY-MM-DDTHH:MM:SS.mmm", three more digits when the microseconds are not zero, "Z" if UTC.
  QString toIso8601() const;

  constexpr bool isUtc() const { return !local_; }
  constexpr bool isLocal() const { return local_; }
  // Microseconds as stored: since the epoch for UTC, civil microseconds for local.
  constexpr std::int64_t micros() const { return micros_; }
  // The same moment in UTC; a local instant is converted with the machine's time zone.
  Instant toUtc() const;
  std::int64_t utcMicros() const { return toUtc().micros_; }

  // Milliseconds only: QDateTime holds no microseconds. Local maps to Qt::LocalTime.
  QDateTime toQDateTime() const;
  // UTC and offset times give UTC instants, Qt::LocalTime gives a local one; invalid -> nullopt.
  static std::optional<Instant> fromQDateTime(const QDateTime& dateTime);

  friend constexpr bool operator==(const Instant&, const Instant&) = default;
  // Orders by stored microseconds, then UTC before local; meaningful between instants of one kind.
  friend constexpr std::strong_ordering operator<=>(const Instant& a, const Instant& b) {
    if (auto c = a.micros_ <=> b.micros_; c != 0) return c;
    return a.local_ <=> b.local_;
  }

 private:
  constexpr Instant(std::int64_t micros, bool local) : micros_(micros), local_(local) {}

  std::int64_t micros_ = 0;
  bool local_ = false;
};

size_t qHash(const Instant& instant, size_t seed = 0) noexcept;

}  // namespace ivrelt

template <>
struct std::hash<ivrelt::Instant> {
  size_t operator()(const ivrelt::Instant& instant) const noexcept { return ivrelt::qHash(instant); }
};
