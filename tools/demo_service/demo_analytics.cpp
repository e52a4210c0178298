/*
 * Makes up the analytics answers of a demo shop: order statistics, order sources, profit and loss,
 * and fraud checks. Apart from the sources, which are constant, each builder runs a day-by-day
 * loop over a smooth wave, adds up the totals as it goes and derives the remaining figures from
 * them, so the series and the totals agree. There is no randomness and no stored state: the same
 * length and end day give the same JSON. scriptAnalytics connects the builders to their routes and
 * leaves the end day open, which makes the windows end on the shop's current day.
 */
#include "demo_analytics.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <string>

#include "support/fake_service.h"

namespace ivrelt::demo {

// A named namespace: the demo's files are compiled as one unit, and their anonymous ones meet.
namespace demo_analytics {

using test::FakeAnswer;
using test::FakeRequest;

// A null day means today by the shop's UTC+6 clock; otherwise the text must be an ISO date such as
// "2025-03-15". Passing a day makes the result repeatable.
QDate endDate(const char* endDay) {
  if (endDay != nullptr) return QDate::fromString(QString::fromLatin1(endDay), Qt::ISODate);
  return QDateTime::currentDateTimeUtc().toOffsetFromUtc(6 * 3600).date();
}

// The shop day's start (midnight at UTC+6) as the service writes it.
std::string dayStart(const QDate& day) {
  // Midnight at UTC+6 is 18:00 UTC on the day before, so 2025-03-15 is written as
  // 2025-03-14T18:00:00.000Z.
  return QDateTime(day.addDays(-1), QTime(18, 0), QTimeZone::utc()).toString(Qt::ISODateWithMs).toStdString();
}

// Money leaves as text with two decimals. Rounding happens only here, so sums are kept in full
// precision until they are written.
std::string amount(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

// A gentle weekly wave, so the charts have a shape.
double wave(int i) { return 1.0 + 0.45 * std::sin(i * 0.9) + 0.2 * std::cos(i * 0.37); }

// Reads the number after "days=" and stops at the first character that isn't a digit, so
// "days=7&x=1" gives 7. Without the key it gives 30; text that isn't a number gives 0, which
// leaves the series empty.
int daysOf(const FakeRequest& r) {
  const std::string key = "days=";
  const std::size_t at = r.query.find(key);
  if (at == std::string::npos) return 30;
  return std::atoi(r.query.c_str() + at + key.size());
}

}  // namespace demo_analytics

// Builds the order statistics for the given number of days, the last being the end day. Zero days
// give an empty series and zero totals, and the average is guarded against dividing by a count of
// zero.
AnalyticsJson demoOrderStatsJson(int days, const char* endDay) {
  using namespace demo_analytics;
  const QDate end = endDate(endDay);
  AnalyticsJson series = AnalyticsJson::array();
  long count = 0;
  double revenue = 0;
  for (int i = 0; i < days; ++i) {
    // The count is rounded first and the money is worked out from it, so the average order value
    // is 1385.50 whenever there are orders. On the first day the wave is 1.2, so 10.8 becomes 11
    // orders and 15240.50.
    const long orders = std::lround(9 * wave(i));
    const double money = orders * 1385.5;
    count += orders;
    revenue += money;
    // Dates run upwards and finish on the end day: with 30 days, i = 0 is 29 days earlier and i =
    // 29 is the end day itself.
    series.push_back({{"date", dayStart(end.addDays(i - days + 1))}, {"count", orders}, {"revenue", amount(money)}});
  }
  const char* statuses[] = {"PENDING",   "CONFIRMED",        "PROCESSING", "SHIPPED", "DELIVERED",
                            "CANCELLED", "RETURN_REQUESTED", "RETURNED",   "REFUNDED"};
  // Percentages in the order of statuses, adding up to 100. The two arrays and the loop's bound of
  // 9 must change together.
  const int shares[] = {9, 7, 5, 11, 52, 6, 2, 5, 3};
  AnalyticsJson byStatus = AnalyticsJson::array();
  // Multiplying before dividing keeps whole-number arithmetic from giving 0. Each share is rounded
  // down, so 7 % of 250 gives 17, and the statuses may add up to slightly less than count.
  for (int i = 0; i < 9; ++i) byStatus.push_back({{"status", statuses[i]}, {"count", count * shares[i] / 100}});
  // "to" is the start of the day after the end day, so the window includes its start and excludes
  // its end. The USD row is fixed and is not part of count or revenue, which cover BDT alone.
  return {
      {"from", dayStart(end.addDays(-days + 1))},
      {"to", dayStart(end.addDays(1))},
      {"count", count},
      {"revenue", amount(revenue)},
      {"averageOrderValue", amount(count > 0 ? revenue / count : 0)},
      {"currency", "BDT"},
      {"revenueByCurrency", AnalyticsJson::array({{{"currency", "BDT"}, {"amount", amount(revenue)}, {"orders", count}},
                                                  {{"currency", "USD"}, {"amount", "412.80"}, {"orders", 6}}})},
      {"byStatus", byStatus},
      {"pending", count * 9 / 100},
      {"cancelled", count * 11 / 100},
      {"unpaid", count * 14 / 100},
      {"series", series}};
}

// Fixed rows that don't depend on a window. The source names deliberately stay in mixed case here,
// and in no row do first-touch orders exceed the orders.
AnalyticsJson demoOrderSourcesJson() {
  const auto row = [](const char* source, int orders, int first, double revenue) {
    return AnalyticsJson{{"source", source},
                         {"orders", orders},
                         {"firstTouchOrders", first},
                         {"revenue", demo_analytics::amount(revenue)},
                         {"currency", "BDT"}};
  };
  return AnalyticsJson::array({row("direct", 61, 20, 84210.5), row("FACEBOOK", 118, 71, 163400),
                               row("instagram", 42, 30, 58110.25), row("google", 27, 19, 40120),
                               row("tiktok_ads", 12, 12, 15480), row("unknown", 9, 0, 11020)});
}

// Builds the profit and loss report: the daily loop gives revenue, profit and orders, and the
// lines of the statement are then worked backwards from those sums.
AnalyticsJson demoPnlJson(int days, const char* endDay) {
  using namespace demo_analytics;
  const QDate end = endDate(endDay);
  AnalyticsJson series = AnalyticsJson::array();
  double revenue = 0;
  double profit = 0;
  long orders = 0;
  for (int i = 0; i < days; ++i) {
    // Here the money comes first and the orders follow from it, the reverse of the order
    // statistics, so the two reports don't show equal totals. Day one gives 17040.00 revenue,
    // 4600.80 profit and 12 orders.
    const double r = 14200 * wave(i);
    const double p = r * 0.27;
    revenue += r;
    profit += p;
    const long o = std::lround(r / 1400);
    orders += o;
    series.push_back({{"date", dayStart(end.addDays(i - days + 1))},
                      {"orders", o},
                      {"revenue", amount(r)},
                      {"grossProfit", amount(p)}});
  }
  // Gross sales are solved from revenue so that the statement adds up. With 100000 revenue and 70
  // orders, discounts are 4000 and shipping 4900, so gross is 99100, net sales are 95100, and net
  // sales plus shipping give 100000 again.
  const double discounts = revenue * 0.04;
  const double shipping = orders * 70.0;
  const double gross = revenue - shipping + discounts;
  const double netSales = gross - discounts;
  const double refunds = revenue * 0.015;
  // Only 62.5 % of sales count as having a known cost. The same share appears in costedSales and
  // costCoverage below, so the three must change together.
  const double cogs = (revenue - profit) * 0.625;
  AnalyticsJson products = AnalyticsJson::array();
  const char* names[] = {"Cotton panjabi, white",
                         "Jamdani saree",
                         "Leather sandals",
                         "Kids' frock",
                         "Silk scarf",
                         "Men's kurta, navy",
                         "Handloom gamcha",
                         "Block-print kameez",
                         "Canvas tote bag",
                         "Brass bangle set",
                         "Nakshi kantha cushion",
                         "Bamboo lamp",
                         "Clay tea set",
                         "Jute rug, small",
                         "Batik bedsheet",
                         "Wooden comb"};
  // Sales fall from 48000.00 for the first product to 12000.00 for the sixth, so the list is
  // already sorted. Units fall by 4 each time and reach 20 at the last. The bound must match the
  // number of names.
  for (int i = 0; i < 16; ++i) {
    const double sales = 48000.0 / (1 + i * 0.6);
    AnalyticsJson p{{"name", names[i]},
                    {"units", 80 - i * 4},
                    {"netSales", amount(sales)},
                    {"productId", "p-" + std::to_string(i + 1)}};
    // Products 4, 9 and 14 carry no cost, profit or margin, and the seventh has a cost and profit
    // but no margin. The keys are absent rather than zero, so a reader must allow for each case.
    if (i % 5 != 3) {
      p["costOfGoods"] = amount(sales * 0.7);
      p["grossProfit"] = amount(sales * 0.3);
      if (i != 6) p["grossMargin"] = 30 - i * 0.5;
    }
    products.push_back(p);
  }
  // The previous window has the same length and ends exactly where the current one starts. Shares
  // of orders are rounded down, so a single order gives 0 customers; the max with 1 keeps
  // revenuePerCustomer from dividing by that zero. Its 1L matches the long on the other side, as
  // std::max needs one type.
  return {{"from", dayStart(end.addDays(-days + 1))},
          {"to", dayStart(end.addDays(1))},
          {"currency", "BDT"},
          {"otherCurrencyOrders", 6},
          {"pnl",
           {{"orders", orders},
            {"grossSales", amount(gross)},
            {"discounts", amount(discounts)},
            {"netSales", amount(netSales)},
            {"shipping", amount(shipping)},
            {"codFees", amount(orders * 12.5)},
            {"tax", "0.00"},
            {"revenue", amount(revenue)},
            {"refunds", amount(refunds)},
            {"netRevenue", amount(revenue - refunds)},
            {"averageOrderValue", amount(orders > 0 ? revenue / orders : 0)},
            {"costOfGoods", amount(cogs)},
            {"costedSales", amount(netSales * 0.625)},
            {"grossProfit", amount(profit)},
            {"costCoverage", 62.5},
            {"grossMargin", 27.04}}},
          {"previous",
           {{"from", dayStart(end.addDays(-2 * days + 1))},
            {"to", dayStart(end.addDays(-days + 1))},
            {"orders", orders * 9 / 10},
            {"revenue", amount(revenue * 0.88)},
            {"netSales", amount(netSales * 0.9)}}},
          {"orderCounts",
           {{"placed", orders}, {"delivered", orders * 7 / 10}, {"cancelled", orders / 12}, {"returned", orders / 25}}},
          {"series", series},
          {"products", products},
          {"customers",
           {{"customers", orders * 8 / 10},
            {"newCustomers", orders / 2},
            {"returningCustomers", orders * 3 / 10},
            {"repeatInWindow", orders / 8},
            {"revenuePerCustomer", amount(revenue / std::max(1L, orders * 8 / 10))},
            {"top", AnalyticsJson::array()}}}};
}

// Builds the fraud report: three daily counts per day, their sums, and outcomes worked out as
// fractions of those sums.
AnalyticsJson demoFraudJson(int days, const char* endDay) {
  using namespace demo_analytics;
  const QDate end = endDate(endDay);
  AnalyticsJson series = AnalyticsJson::array();
  long real = 0;
  long review = 0;
  long fraud = 0;
  for (int i = 0; i < days; ++i) {
    const long r = std::lround(11 * wave(i));
    // The wave is read three days ahead, so the orders to review don't rise and fall in step with
    // the real ones.
    const long v = std::lround(2.5 * wave(i + 3));
    // The first test wins where both hold. Days 0 to 6 give 1, 2, 0, 1, 0, 2, 1, and day 9, which
    // fits both, gives 2.
    const long f = (i % 4 == 1) ? 2 : (i % 3 == 0 ? 1 : 0);
    real += r;
    review += v;
    fraud += f;
    series.push_back({{"date", dayStart(end.addDays(i - days + 1))}, {"real", r}, {"review", v}, {"fraud", f}});
  }
  AnalyticsJson reasons = AnalyticsJson::array();
  const char* codes[] = {"PHONE_COURIER_RTO",  "DUPLICATE_OPEN_ORDER", "ADDRESS_TOO_SHORT",  "IP_BURST_1H",
                         "PHONE_VELOCITY_24H", "NAME_SUSPICIOUS",      "IP_MANY_PHONES_24H", "PHONE_TENANT_RETURNS",
                         "ADDRESS_IS_PHONE",   "DUPLICATE_SAME_CART",  "IP_REPUTATION_RISK", "NEW_REASON_CODE"};
  // Counts fall from 40 to 7 over the twelve codes; a longer list would need a smaller step to
  // stay above zero.
  for (int i = 0; i < 12; ++i) reasons.push_back({{"code", codes[i]}, {"count", 40 - i * 3}});
  // Outcome parts are rounded down one by one, so they needn't add up to their total: 100 real
  // orders give 80, 5, 4 and 10. markedFraud is at least 1 even for an empty window, and the last
  // rule has no name key.
  return {{"from", dayStart(end.addDays(-days + 1))},
          {"to", dayStart(end.addDays(1))},
          {"currency", "BDT"},
          {"counts", {{"REAL", real}, {"REVIEW", review}, {"FRAUD", fraud}}},
          {"series", series},
          {"reasons", reasons},
          {"outcomes", AnalyticsJson::array({{{"classification", "REAL"},
                                              {"total", real},
                                              {"delivered", real * 8 / 10},
                                              {"returned", real / 20},
                                              {"cancelled", real / 25},
                                              {"open", real / 10},
                                              {"value", amount(real * 1320.0)}},
                                             {{"classification", "REVIEW"},
                                              {"total", review},
                                              {"delivered", review / 2},
                                              {"returned", review / 6},
                                              {"cancelled", review / 5},
                                              {"open", review / 8},
                                              {"value", amount(review * 1610.0)}},
                                             {{"classification", "FRAUD"},
                                              {"total", fraud},
                                              {"delivered", 0},
                                              {"returned", fraud / 4},
                                              {"cancelled", fraud / 2},
                                              {"open", fraud / 4},
                                              {"value", amount(fraud * 2240.0)}}})},
          {"markedFraud", fraud / 2 + 1},
          {"markedLegitimate", review / 3},
          {"ruleHits", AnalyticsJson::array({{{"ruleId", "r-1"}, {"count", 31}, {"name", "Many returns on this phone"}},
                                             {{"ruleId", "r-2"}, {"count", 17}, {"name", "Order above ৳20,000"}},
                                             {{"ruleId", "r-9"}, {"count", 6}}})}};
}

// Registers the four analytics routes. The answers are built at each request rather than once, so
// their dates move on when the shop's day changes while the service runs.
void scriptAnalytics(test::FakeService& service) {
  using demo_analytics::daysOf;
  // The demo's figures do not follow the window asked; a month of days reads well in every period.
  service.on("GET", "/api/v1/app/orders/stats",
             [](const test::FakeRequest&) { return test::FakeAnswer::json(demoOrderStatsJson(30, nullptr)); });
  service.on("GET", "/api/v1/app/orders/stats/sources",
             [](const test::FakeRequest&) { return test::FakeAnswer::json(demoOrderSourcesJson()); });
  service.on("GET", "/api/v1/app/analytics/pnl",
             [](const test::FakeRequest&) { return test::FakeAnswer::json(demoPnlJson(30, nullptr)); });
  // Takes its length from the query, unlike the order statistics and the profit and loss above,
  // which stay at 30 days.
  service.on("GET", "/api/v1/app/analytics/fraud",
             [](const test::FakeRequest& r) { return test::FakeAnswer::json(demoFraudJson(daysOf(r), nullptr)); });
}

}  // namespace ivrelt::demo
