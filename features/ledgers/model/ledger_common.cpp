/*
 * Turns a ledger period, either a range of days or all time, into request bounds, labels and file
 * names. window() works out the bounds and query() writes them as parameters. ledgerPresets()
 * supplies both the choices and the names that ledgerPeriodLabel() looks up, so a chosen preset is
 * labelled by its own key.
 */
#include "features/ledgers/public/ledger_common.h"

#include "core/format/dates.h"

namespace ivrelt {

size_t qHash(const LedgerPeriod& period, size_t seed) noexcept {
  // An empty range must not be dereferenced, so a period without one hashes allTime alone.
  return period.range ? qHashMulti(seed, period.allTime, *period.range) : qHashMulti(seed, period.allTime);
}

// Today counts as one of the days: 30 days run from 29 days ago through today.
LedgerPeriod lastDays(int days, const QDate& today) { return LedgerPeriod::of({today.addDays(1 - days), today}); }

LedgerPeriod lastDays(int days) { return lastDays(days, dhakaToday().date); }

LedgerWindow window(const LedgerPeriod& period, const Instant& now) {
  // The from bound is always sent, so a period without a range starts at a fixed early day instead
  // of having no start.
  if (!period.range) return {dhakaDayStart(QDate(2000, 1, 1)), std::nullopt};
  const InstantWindow days = shopWindow(period.range->first, period.range->last);
  LedgerWindow out{days.start, std::nullopt};
  // An end that is still ahead, as for a range that includes today, is left out, so the window
  // stays open. Only a range that is already over gets an end.
  if (days.end < now) out.to = days.end;
  return out;
}

LedgerQuery query(const LedgerPeriod& period, const Instant& now) {
  const LedgerWindow w = window(period, now);
  LedgerQuery out;
  out.insert(QStringLiteral("from"), w.from.toIso8601());
  if (w.to) out.insert(QStringLiteral("to"), w.to->toIso8601());
  return out;
}

QString ledgerFormatName(LedgerFormat format) {
  return format == LedgerFormat::pdf ? QStringLiteral("pdf") : QStringLiteral("xlsx");
}

// The sign reads differently for each side: 50 means they owe you for a customer, but you owe for
// the other kind of party.
QString owesLabel(const PosStrings& strings, bool customer, double amount) {
  if (amount == 0) return strings("lg.settled");
  if (amount > 0) return strings(customer ? "lg.theyOwe" : "lg.youOwe");
  return strings(customer ? "lg.youOweThem" : "lg.theyOweYou");
}

std::vector<LedgerPreset> ledgerPresets(const QDate& today, bool allowAllTime) {
  std::vector<LedgerPreset> out{{"dlg.range.30d", lastDays(30, today)}, {"dlg.range.90d", lastDays(90, today)}};
  // The month and year presets are the range chooser's own, so the two chips never disagree.
  for (const RangePreset& preset : rangePresets(today)) {
    const QLatin1String key(preset.key);
    if (key == QLatin1String("sf.range.month") || key == QLatin1String("sf.range.lastMonth") ||
        key == QLatin1String("sf.range.year")) {
      out.push_back({preset.key, LedgerPeriod::of(preset.range)});
    }
  }
  if (allowAllTime) out.push_back({"lg.allTime", LedgerPeriod::everything()});
  return out;
}

QString ledgerPeriodLabel(const PosStrings& strings, const LedgerPeriod& value, const QDate& today) {
  // Presets are tried before the plain range text, and the first match wins when two cover the
  // same days. All time is included whatever the chooser offered.
  for (const LedgerPreset& preset : ledgerPresets(today, true)) {
    if (preset.period == value) return strings(preset.key);
  }
  if (!value.range) return strings("lg.allTime");
  return dayRangeText(*value.range);
}

// Replaces each character outside the kept set by one dash, so "A & B/1" as a PDF becomes
// "A---B-1.pdf".
QString ledgerFileName(const QString& base, LedgerFormat format) {
  QString name = base;
  for (QChar& c : name) {
    const char16_t u = c.unicode();
    const bool kept =
        (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '.' || u == '-';
    if (!kept) c = QLatin1Char('-');
  }
  return name + QLatin1Char('.') + ledgerFormatName(format);
}

}  // namespace ivrelt
