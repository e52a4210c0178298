#pragma once
// Dates on the shop's clock: a fixed UTC+6 offset without daylight saving. Every instant is
// taken in UTC first; texts use the English (United Kingdom) patterns whatever the UI language.
#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

#include "core/time/instant.h"

namespace ivrelt {

// A civil date and time on the shop's clock, without a zone; whole seconds.
struct ShopDateTime {
  QDate date;
  QTime time;

  friend bool operator==(const ShopDateTime& a, const ShopDateTime& b) { return a.date == b.date && a.time == b.time; }
};

// The shop's wall clock at that instant, below a second dropped.
ShopDateTime inDhaka(const Instant& instant);
// The current shop date and time (not cut to the day).
ShopDateTime dhakaToday(const Instant& now = Instant::nowUtc());

// The instant the shop day of that calendar date begins: 18:00 UTC of the day before.
Instant dhakaDayStart(const QDate& day);
Instant dhakaDayStart(const ShopDateTime& value);
// The instant the shop day holding this instant began.
Instant dhakaMidnight(const Instant& instant);

// From the start of the first day to the start of the day after the last (end excluded).
struct InstantWindow {
  Instant start;
  Instant end;
  friend bool operator==(const InstantWindow&, const InstantWindow&) = default;
};
InstantWindow shopWindow(const QDate& first, const QDate& last);

inline constexpr int kMaxOwedDays = 1'048'576;
// Whole shop days from the instant's shop day to today's, 0 to kMaxOwedDays (the future is 0).
int owedDays(const Instant& instant, const Instant& now = Instant::nowUtc());

// "5 Mar 2025" of the date's own fields, with no shift.
QString calendarDate(const QDate& date);
// On the shop's clock: "5 Mar", "05/03/2025, 14:07", "14:07", and for receipts "5 Mar 2025, 14:07".
QString shortDate(const Instant& instant);
QString shortDateTime(const Instant& instant);
QString shortTime(const Instant& instant);
QString receiptDateTime(const Instant& instant);

// An ISO-8601 text as an instant: an offset is applied, no zone means this computer's local
// time; nothing for none or any other text.
std::optional<Instant> parseInstant(const std::optional<QString>& text);

}  // namespace ivrelt
