/*
 * Turns the sales reports and dues totals into the texts and bar fractions that the Today page
 * shows, without loading anything itself. todayWindows() sets the two spans the reports are asked
 * for; todayView() later reads the answers, using changeLine() and averageBill() for the cards.
 * Amounts are summed, compared and printed as Decimal; doubles serve only for the percentage and
 * the bars.
 */
#include "features/today/model/today_figures.h"

#include <algorithm>
#include <cmath>

#include "core/format/dates.h"
#include "core/money/money.h"
#include "core/ui/charts/chart_geometry.h"

namespace ivrelt {

namespace {

constexpr std::int64_t kDayMicros = 86'400LL * 1'000'000;

double asDouble(const Decimal& value) { return value.toString().toDouble(); }

QString dash() { return QString(QChar(0x2014)); }

}  // namespace

TodayWindows todayWindows(const Instant& nowUtc) {
  const Instant now = nowUtc.toUtc();
  // At 04:30 UTC the shop's clock reads 10:30, so today starts at 18:00 UTC of the previous date
  // and both spans are 10.5 hours long.
  const Instant dayStart = dhakaDayStart(dhakaToday(now));
  TodayWindows w;
  w.today = {dayStart, now};
  w.yesterday = {Instant::fromUtcMicros(dayStart.utcMicros() - kDayMicros),
                 Instant::fromUtcMicros(now.utcMicros() - kDayMicros)};
  return w;
}

std::optional<QString> changeLine(const PosStrings& strings, const Decimal& sales, const Decimal& yesterdayNet) {
  // Zero would be a division by zero, and a negative base would turn the sign of the change
  // around.
  if (yesterdayNet <= Decimal(0)) return std::nullopt;
  const double before = asDouble(yesterdayNet);
  // 1,120 against 1,000 gives +12%; 880 gives -12%, where the number brings its own minus. A
  // change that rounds to 0 shows as +0%.
  const long long percent = std::llround((asDouble(sales) - before) / before * 100);
  return QString(percent >= 0 ? QStringLiteral("+") : QString()) + QString::number(percent) + QStringLiteral("% ") +
         strings("today.vsYesterday");
}

Decimal averageBill(const Decimal& sales, std::int64_t bills) {
  if (bills < 1) return Decimal(0);
  const Decimal count(bills);
  // A quotient by an int64 that ends at all ends within the dividend's places plus 63 more;
  // the first places at which it comes out exact give it in its shortest form.
  for (int places = 2; places <= sales.scale() + 64; ++places) {
    const Decimal quotient = sales.divide(count, places, RoundingMode::towardZero);
    // 100 / 3 gives 33.33, and the long quotient times 3 is not 100 either, so 33.33 is returned.
    // 1 / 8 gives 0.12, but its long quotient is exact, so the loop goes on and returns 0.125 at
    // three places.
    if (places == 2 && (quotient * count <=> sales) != 0) {
      // Either it never ends or it needs more places; find out before cutting.
      const Decimal longest = sales.divide(count, sales.scale() + 64, RoundingMode::towardZero);
      if ((longest * count <=> sales) != 0) return quotient;
      continue;
    }
    if ((quotient * count <=> sales) == 0) return quotient;
  }
  return sales.divide(count, 2, RoundingMode::towardZero);
}

TodayView todayView(const PosStrings& strings, const TodaySummary& summary, const QString& currency) {
  const api::SalesReportDto& today = summary.today;
  const Decimal sales = parseMoney(today.net);
  const Decimal yesterdayNet = summary.yesterday ? parseMoney(summary.yesterday->net) : Decimal(0);
  const std::int64_t bills = today.orders.toInt64();

  TodayView view;
  // TodayScreen fills its card widgets by index, so the order here is the order on screen, and its
  // five widgets must match the number of cards.
  view.cards.push_back({strings("today.sales"), money(sales, currency), changeLine(strings, sales, yesterdayNet), {}});
  view.cards.push_back({strings("today.bills"), QString::number(bills), {}, QStringLiteral("/pos/sales")});
  view.cards.push_back({strings("today.avg"), money(averageBill(sales, bills), currency), {}, {}});
  std::optional<QString> uncosted;
  if (today.uncostedLines.toInt64() > 0) uncosted = strings("today.uncosted");
  view.cards.push_back(
      {strings("today.profit"), today.grossProfit ? money(*today.grossProfit, currency) : dash(), uncosted, {}});
  view.cards.push_back({strings("today.dues"), summary.outstanding ? money(*summary.outstanding, currency) : dash(),
                        strings("today.duesHint", {{QStringLiteral("count"), qlonglong(summary.owing)}}),
                        QStringLiteral("/pos/dues")});

  view.noSales = bills == 0;
  if (view.noSales) return view;

  for (const api::ReportPointDto& point : today.byHour) {
    view.hours.push_back({asDouble(parseMoney(point.amount)), point.label, {}});
  }

  // Shares need the full total first, hence two passes. Amounts of 0 or less stay out of both list
  // and total: 300, 100 and -50 give two rows, measured against 400.
  std::vector<const api::ReportPointDto*> paid;
  Decimal total;
  for (const api::ReportPointDto& point : today.byTender) {
    const Decimal amount = parseMoney(point.amount);
    if (amount > Decimal(0)) {
      paid.push_back(&point);
      total += amount;
    }
  }
  for (const api::ReportPointDto* point : paid) {
    const Decimal amount = parseMoney(point->amount);
    view.tenders.push_back(
        {strings.tender(point->key), money(amount, currency), shareFraction(asDouble(amount), asDouble(total))});
  }

  const std::size_t shown = std::min<std::size_t>(today.topProducts.size(), 5);
  // The bars are measured against the highest revenue among the rows shown, not against all sales.
  Decimal top;
  for (std::size_t i = 0; i < shown; ++i) top = std::max(top, parseMoney(today.topProducts[i].revenue));
  for (std::size_t i = 0; i < shown; ++i) {
    const api::ReportProductDto& product = today.topProducts[i];
    const Decimal revenue = parseMoney(product.revenue);
    view.bestSellers.push_back(
        {product.name + QStringLiteral(" · ") +
             strings("today.units", {{QStringLiteral("count"), qlonglong(product.units.toInt64())}}),
         money(revenue, currency), shareFraction(asDouble(revenue), asDouble(top))});
  }
  return view;
}

}  // namespace ivrelt
