#pragma once
// What every ledger screen shares: the period of a request (a range of shop days or all time),
// the presets its chip offers, the words for a closing balance and the names of ledger files.
#include <QDate>
#include <QHashFunctions>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

#include "core/format/day_range.h"
#include "core/time/instant.h"
#include "l10n/strings.h"

namespace ivrelt {

// Either a range of shop days (both included) or all time, never both: a part of provider keys,
// so it compares and hashes by value.
struct LedgerPeriod {
  std::optional<DayRange> range;
  bool allTime = false;

  static LedgerPeriod of(const DayRange& days) { return {days, false}; }
  static LedgerPeriod everything() { return {std::nullopt, true}; }
  friend bool operator==(const LedgerPeriod&, const LedgerPeriod&) = default;
};
size_t qHash(const LedgerPeriod& period, size_t seed = 0) noexcept;

// Midnight of 1 January 2000 on the shop clock: where all time starts.
inline constexpr char kLedgerAllTimeFrom[] = "1999-12-31T18:00:00.000Z";

// The last n days up to and including today.
LedgerPeriod lastDays(int days, const QDate& today);
LedgerPeriod lastDays(int days);

// The instants the service reads: a range ending at the start of the day after its last one only
// once that instant has passed; a period reaching today (and all time) stays open.
struct LedgerWindow {
  Instant from;
  std::optional<Instant> to;
  friend bool operator==(const LedgerWindow&, const LedgerWindow&) = default;
};
LedgerWindow window(const LedgerPeriod& period, const Instant& now = Instant::nowUtc());

using LedgerQuery = QMap<QString, QString>;
// "from", and "to" only when the window has one, as ISO-8601 UTC texts.
LedgerQuery query(const LedgerPeriod& period, const Instant& now = Instant::nowUtc());

// The member's name is the "format" parameter and the file's extension.
enum class LedgerFormat { pdf, xlsx };
QString ledgerFormatName(LedgerFormat format);

enum class LedgerParty { customer, supplier };

// The words for a closing balance by its sign and whose ledger it is.
QString owesLabel(const PosStrings& strings, bool customer, double amount);

// The chip's presets in menu order, all time last and only when offered.
struct LedgerPreset {
  const char* key;
  LedgerPeriod period;
};
std::vector<LedgerPreset> ledgerPresets(const QDate& today, bool allowAllTime);
// The first equal preset's label (also one not offered); else "All time" without a range, else
// both dates.
QString ledgerPeriodLabel(const PosStrings& strings, const LedgerPeriod& value, const QDate& today);

// The suggested file name: every character outside ASCII letters, digits, "_", "." and "-"
// becomes "-", then the format's extension.
QString ledgerFileName(const QString& base, LedgerFormat format);

}  // namespace ivrelt
