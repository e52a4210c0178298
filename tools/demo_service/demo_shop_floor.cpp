/*
 * Answers the point of sale's overview, stock, sales report, export and settings requests with
 * made-up but repeatable figures. These are worked out from the catalogue, the date and fixed
 * numbers, with no sales recorded anywhere, so the same request for the same day gets the same
 * answer. scriptShopFloor fixes the day once and registers the handlers, and the CSV export runs
 * the same report builders as the JSON endpoints, so their rows agree. The settings are the one
 * thing a request can change: the GET and PATCH handlers share them under a mutex.
 */
#include "demo_shop_floor.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "demo_catalogue.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;

constexpr char kPos[] = "/api/v1/app/pos";

// Nothing is returned only when the parameter is absent, so "?kind=" gives an empty string and a
// caller's value_or default does not apply. Percent escapes are decoded but a plus sign stays a
// plus, which keeps an offset such as +06:00 readable. If a name is repeated, the first value
// counts.
std::optional<std::string> sfParam(const FakeRequest& r, const char* key) {
  const QUrlQuery query(QString::fromStdString(r.query));
  const QString name = QString::fromLatin1(key);
  if (!query.hasQueryItem(name)) return std::nullopt;
  return query.queryItemValue(name, QUrl::FullyDecoded).toStdString();
}

// The shop day an instant falls on (the shop's clock is UTC+6).
std::optional<QDate> sfDay(const std::optional<std::string>& instant) {
  // A missing instant and an unreadable one both give nothing, so callers fall back to the same
  // default for either.
  if (!instant) return std::nullopt;
  const QDateTime at = QDateTime::fromString(QString::fromStdString(*instant), Qt::ISODateWithMs);
  if (!at.isValid()) return std::nullopt;
  // toUTC comes first so that an instant written with its own offset is not shifted twice. For
  // example, 18:00 UTC on 1 May becomes 00:00 on 2 May and counts as 2 May.
  return at.toUTC().addSecs(6 * 3600).date();
}

QDate sfDate(ShopFloorDay d) { return QDate(d.year, d.month, d.day); }

// The common row of the sales report's breakdowns: count is a number, amount is text. The CSV
// export reads label, count and amount back by these names, so a renamed key must change there
// too.
Json sfPoint(const std::string& key, const std::string& label, std::int64_t count, Paisa amount) {
  return Json{{"key", key}, {"label", label}, {"count", count}, {"amount", moneyText(amount)}};
}

// A day's counter takings, steady but uneven: Fridays are the busiest.
Paisa sfDayTakings(const QDate& day) {
  // The Julian day number is the seed, so a date has the same takings in the overview and in the
  // report. An ordinary day falls between 900000 and 1549999 paisa; Qt numbers Friday as 5, and it
  // adds 450000. Day 2460000, a Friday, gives 900000 + 480000 + 450000 = 1830000.
  const std::int64_t n = day.toJulianDay();
  Paisa base = 900000 + (n * 137713) % 650000;
  if (day.dayOfWeek() == 5) base += 450000;
  return base;
}

// One instance is shared by both settings handlers, and value may be read or written only with
// mutex held. Scripting the service again makes a new instance, which starts from these defaults.
struct SfSettings {
  std::mutex mutex;
  Json value{{"receiptPaper", 80},
             {"receiptLogo", false},
             {"receiptBarcode", true},
             {"cashierDiscountCap", 10},
             {"sellBeyondStock", false},
             {"requireSaleCustomer", false},
             {"targetMarginPct", 20},
             {"priceRoundTo", 1},
             {"receiptHeader", "Open every day 9 am to 10 pm"},
             {"receiptFooter", "ধন্যবাদ! Thank you for shopping with us."},
             {"editItemOnAdd", false},
             {"businessType", "RETAIL"}};
};

// Built on the first call and kept until the program ends, so references into its items stay
// valid. It is separate from the catalogue a DemoShop holds: goods added to a shop's counter do
// not appear in these reports.
const DemoCatalogue& sfCatalogue() {
  static const DemoCatalogue catalogue = makeCatalogue();
  return catalogue;
}

// The entries of extra are copied last and so replace the defaults. A reorder row's own
// "available" wins over the item's stock in this way, while its "onHand" still shows the stock.
Json sfStockRow(const DemoItem& item, Json extra) {
  Json row{{"variantId", item.variantId}, {"name", item.name},       {"sku", item.sku},
           {"onHand", item.stock},        {"available", item.stock}, {"incoming", 0}};
  if (item.label) row["label"] = *item.label;
  for (auto it = extra.begin(); it != extra.end(); ++it) row[it.key()] = it.value();
  return row;
}

// One pass over the catalogue sums the totals and picks the sample rows by index, so the same
// items are listed each time. Only the last-sold dates depend on today.
Json sfStockReport(const QDate& today) {
  const std::vector<DemoItem>& items = sfCatalogue().items;
  Json reorder = Json::array();
  Json dead = Json::array();
  std::int64_t units = 0;
  Paisa cost = 0, retail = 0;
  int uncosted = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const DemoItem& item = items[i];
    // A negative stock counts as zero here and in both values, so it cannot pull the totals down.
    units += std::max<std::int64_t>(0, item.stock);
    retail += item.price * std::max<std::int64_t>(0, item.stock);
    // An item without a cost price is counted in uncosted and adds nothing to the cost value,
    // though its retail value is still included.
    if (item.costPrice)
      cost += *item.costPrice * std::max<std::int64_t>(0, item.stock);
    else
      ++uncosted;
    // Picks indexes 3, 20, 37, 54, 71 and 88 as far as the catalogue reaches. Index 20, for
    // example, gets 2 available and 12 incoming, and as a multiple of 5 it has no reorderPoint, so
    // a reader meets rows without that key.
    if (reorder.size() < 6 && i % 17 == 3) {
      Json extra{{"available", static_cast<int>(i % 3)}, {"incoming", i % 2 == 0 ? 12 : 0}};
      if (i % 5 != 0) extra["reorderPoint"] = 5;
      reorder.push_back(sfStockRow(item, extra));
    }
    // Picks indexes 7, 30, 53, 76 and 99 as far as the catalogue reaches.
    if (dead.size() < 5 && i % 23 == 7) {
      Json extra = Json::object();
      // The third row goes without lastSoldAt, so the key must be treated as optional.
      if (dead.size() != 2) {
        // Between 70 and 109 days back: index 30 gives 100 days. 06:00 UTC is noon at the shop, so
        // the shop's date is the same as the UTC one.
        extra["lastSoldAt"] = QDateTime(today.addDays(-70 - static_cast<int>(i % 40)), QTime(6, 0), Qt::UTC)
                                  .toString(Qt::ISODateWithMs)
                                  .toStdString();
      }
      // Valued as at least one unit, so an item with no stock does not show a dead-stock value of
      // zero merely for that.
      if (item.costPrice) extra["costValue"] = moneyText(*item.costPrice * std::max<std::int64_t>(1, item.stock));
      dead.push_back(sfStockRow(item, extra));
    }
  }
  return Json{{"skus", static_cast<std::int64_t>(items.size())},
              {"units", units},
              {"costValue", moneyText(cost)},
              {"retailValue", moneyText(retail)},
              {"uncosted", uncosted},
              {"reorder", reorder},
              {"deadStock", dead},
              {"currency", "BDT"}};
}

// The two sample lists come from the catalogue, but the totals and age buckets are fixed and do
// not match those of sfStockReport.
Json sfStockAge() {
  const std::vector<DemoItem>& items = sfCatalogue().items;
  Json oldest = Json::array();
  Json uncosted = Json::array();
  // Goes on while either list is short, so each list checks its own limit again before it takes an
  // item.
  for (std::size_t i = 0; i < items.size() && (oldest.size() < 5 || uncosted.size() < 3); ++i) {
    const DemoItem& item = items[i];
    // Every thirteenth item from index 5, if it has a cost price. Index 5 gives 4 + 5 = 9 units
    // valued at cost; the ages step down by 27 days, from 240 to 132, which keeps the oldest
    // first.
    if (item.costPrice && oldest.size() < 5 && i % 13 == 5) {
      oldest.push_back({{"variantId", item.variantId},
                        {"productId", item.productId},
                        {"name", item.name},
                        {"sku", item.sku},
                        {"units", 4 + static_cast<int>(i % 9)},
                        {"value", moneyText(*item.costPrice * (4 + static_cast<int>(i % 9)))},
                        {"days", 240 - static_cast<int>(oldest.size()) * 27}});
    }
    if (!item.costPrice && uncosted.size() < 3) {
      uncosted.push_back({{"variantId", item.variantId},
                          {"productId", item.productId},
                          {"name", item.name},
                          {"sku", item.sku},
                          {"units", std::max<std::int64_t>(1, item.stock)}});
    }
  }
  // The buckets add up to the totals: 1840 + 760 + 350 + 230 = 3180 units, and their values to
  // 412500000. Change a bucket and its total together.
  return Json{{"stockValue", moneyText(412500000)},
              {"units", 3180},
              {"aging", Json::array({Json{{"bucket", "0-30"}, {"units", 1840}, {"value", moneyText(226000000)}},
                                     Json{{"bucket", "31-60"}, {"units", 760}, {"value", moneyText(98400000)}},
                                     Json{{"bucket", "61-90"}, {"units", 350}, {"value", moneyText(51800000)}},
                                     Json{{"bucket", "90+"}, {"units", 230}, {"value", moneyText(36300000)}}})},
              {"oldest", oldest},
              {"uncosted", uncosted}};
}

// The register and user ids are derived from id: "sh-1" gives "reg-sh-1" and "u-sh-1", the keys
// the sales report uses for the same till and cashier. The hour is shop time, so 9 is sent as
// 03:00 UTC.
Json sfSession(const std::string& id, const std::string& reg, const std::string& by, const QDate& today, int hour,
               std::optional<Paisa> expected) {
  Json s{{"id", id},
         {"registerId", "reg-" + id},
         {"registerName", reg},
         {"status", "OPEN"},
         {"openingFloat", moneyText(200000)},
         {"openedAt",
          QDateTime(today, QTime(hour, 0), QTimeZone(6 * 3600)).toUTC().toString(Qt::ISODateWithMs).toStdString()},
         {"openedBy", {{"id", "u-" + id}, {"name", by}}}};
  // Without an expected amount the key is left out rather than sent as zero.
  if (expected) s["expectedCash"] = moneyText(*expected);
  return s;
}

Json sfOverview(const QDate& today) {
  Json recent = Json::array();
  const char* customers[] = {"Fatema Begum", "", "রহিম উদ্দিন", "", "Nusrat Jahan", "Arif Traders"};
  const Paisa totals[] = {125000, 4500, 318000, 22000, 76000, 1240000};
  // Newest first: the sales run from C-1048 at 19:40 to C-1043 at 14:15, shop time. The minutes,
  // 40 - i * 5, stay valid for these six rows; nine or more would make them negative.
  for (int i = 0; i < 6; ++i) {
    Json sale{{"id", "sf-sale-" + std::to_string(i + 1)},
              {"orderNumber", "C-" + std::to_string(1048 - i)},
              {"placedAt", QDateTime(today, QTime(19 - i, 40 - i * 5), QTimeZone(6 * 3600))
                               .toUTC()
                               .toString(Qt::ISODateWithMs)
                               .toStdString()},
              {"grandTotal", moneyText(totals[i])},
              {"totalRefunded", "0.00"},
              {"paymentStatus", "PAID"},
              {"currency", "BDT"}};
    // A sale with no customer has no customerName key at all, not an empty one.
    if (customers[i][0] != '\0') sale["customerName"] = customers[i];
    recent.push_back(sale);
  }
  // todayNet is the same figure the counter's sales report gives for this day, and the profit uses
  // that report's 27 percent. The cash in drawers equals the front till's expected 845000 plus the
  // back till's opening float of 200000.
  return Json{{"todaySales", 38},
              {"todayNet", moneyText(sfDayTakings(today))},
              {"cashInDrawers", moneyText(1045000)},
              {"openSessions", Json::array({sfSession("sh-1", "Front till", "Rahim Uddin", today, 9, 845000),
                                            sfSession("sh-2", "Back till", "Nusrat Jahan", today, 14, std::nullopt)})},
              {"registers", 3},
              {"lowStock", 7},
              {"duesOutstanding", moneyText(2340000)},
              {"customersOwing", 12},
              {"supplierPayable", moneyText(6100000)},
              {"purchasesOpen", 2},
              {"recent", recent},
              {"currency", "BDT"},
              {"todayProfit", moneyText(sfDayTakings(today) * 27 / 100)}};
}

}  // namespace

// Works from UTC plus six hours, so the machine's own time zone has no effect. The date changes at
// 18:00 UTC.
ShopFloorDay shopFloorToday() {
  const QDate d = QDateTime::currentDateTimeUtc().addSecs(6 * 3600).date();
  return {d.year(), d.month(), d.day()};
}

// Sums the days of the range into net and orders first; most later figures are shares of those
// two, so they must follow the day loop.
Json shopFloorSalesReport(const FakeRequest& r, ShopFloorDay todayDay) {
  const QDate today = sfDate(todayDay);
  // Any channel other than "all", or none, gives the counter's figures alone.
  const bool all = sfParam(r, "channel").value_or("pos") == "all";
  // "from" is the start of the first shop day, "to" the start of the day after the last.
  const QDate first = sfDay(sfParam(r, "from")).value_or(QDate(today.year(), today.month(), 1));
  // "to" is exclusive, hence the day before it: midnight starting 8 May ends the range on 7 May. A
  // missing "to" ends it today, and a later one is cut back to today.
  const QDate last = std::min(today, sfDay(sfParam(r, "to")).value_or(today.addDays(1)).addDays(-1));
  Json byDay = Json::array();
  Paisa net = 0;
  std::int64_t orders = 0;
  // A range that starts after its end, or in the future, runs no days and leaves net and orders at
  // zero.
  for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1)) {
    // All channels together take 1.6 times the counter's amount. Multiplying before dividing keeps
    // the fraction in whole-number arithmetic.
    const Paisa takings = sfDayTakings(day) * (all ? 16 : 10) / 10;
    const std::int64_t count = 20 + day.toJulianDay() % 17 + (all ? 9 : 0);
    byDay.push_back(sfPoint(day.toString(Qt::ISODate).toStdString(),
                            day.toString(QStringLiteral("d MMM")).toStdString(), count, takings));
    net += takings;
    orders += count;
  }
  Json byHour = Json::array();
  // One weight for each hour from 10 to 21. They add up to 85, the divisor below, so a changed
  // weight needs a new divisor. Division rounds down, so the hours can total slightly less than
  // the day figures.
  const int weights[] = {2, 4, 6, 7, 9, 8, 6, 7, 10, 12, 9, 5};
  for (int h = 0; h < 12; ++h) {
    byHour.push_back(sfPoint(std::to_string(10 + h), std::to_string(10 + h) + ":00", orders * weights[h] / 85,
                             net * weights[h] / 85));
  }
  // Holds a copy of net, so it has to be made after the day loop. The tender, cashier and register
  // percentages each add up to 100.
  const auto share = [net](int percent) { return net * percent / 100; };
  Json byTender = Json::array(
      {sfPoint("CASH", "CASH", orders * 55 / 100, share(52)), sfPoint("BKASH", "BKASH", orders * 25 / 100, share(27)),
       sfPoint("CARD", "CARD", orders * 12 / 100, share(15)), sfPoint("NAGAD", "NAGAD", orders * 6 / 100, share(5)),
       sfPoint("GIFT_VOUCHER", "GIFT_VOUCHER", orders * 2 / 100, share(1))});
  Json byCashier = Json::array({sfPoint("u-sh-1", "Rahim Uddin", orders * 6 / 10, share(61)),
                                sfPoint("u-sh-2", "Nusrat Jahan", orders * 4 / 10, share(39))});
  Json byRegister = Json::array({sfPoint("reg-sh-1", "Front till", orders * 7 / 10, share(68)),
                                 sfPoint("reg-sh-2", "Back till", orders * 3 / 10, share(32))});
  Json byCategory = Json::array(
      {sfPoint("c-1", "Clothing", orders * 9 / 10, share(48)), sfPoint("c-2", "Groceries", orders * 14 / 10, share(27)),
       sfPoint("c-3", "Cosmetics", orders * 4 / 10, share(17)), sfPoint("c-4", "Gifts", orders * 2 / 10, share(9))});
  const std::int64_t days = static_cast<std::int64_t>(byDay.size());
  // A full rent is charged for any range with at least one day, however short.
  const Paisa rent = days > 0 ? 2500000 : 0;
  Json expenses = Json::array({sfPoint("rent", "Rent", days > 0 ? 1 : 0, rent),
                               sfPoint("power", "Electricity", days / 7, days * 42000),
                               sfPoint("tea", "Tea & snacks", days, days * 15000)});
  // 57000 is the daily 42000 for electricity plus 15000 for tea, so it must follow those rows.
  // Seven days give 2500000 + 399000 = 2899000.
  const Paisa expenseTotal = rent + days * 57000;
  Json top = Json::array();
  const std::vector<DemoItem>& items = sfCatalogue().items;
  // Takes every eleventh item, at most seven, with units falling from 40 by 5 to 10, or double for
  // all channels. These rows do not depend on the dates asked for.
  for (std::size_t i = 0, shown = 0; i < items.size() && shown < 7; i += 11, ++shown) {
    const DemoItem& item = items[i];
    const std::int64_t units = (40 - static_cast<std::int64_t>(shown) * 5) * (all ? 2 : 1);
    Json p{{"name", item.name}, {"units", units}, {"revenue", moneyText(item.price * units)}};
    // The fifth row has no productId, and an item without a cost price has no profit, so readers
    // must cope without either key.
    if (shown != 4) p["productId"] = item.productId;
    if (item.costPrice) p["profit"] = moneyText((item.price - *item.costPrice) * units);
    top.push_back(p);
  }
  top.push_back({{"name", "Loose tea (by weight)"}, {"units", 64}, {"revenue", moneyText(64 * 9000)}});
  const Paisa discounts = net * 4 / 100;
  const Paisa grossProfit = net * 27 / 100;
  Json report{{"orders", orders},
              {"gross", moneyText(net + discounts)},
              {"discounts", moneyText(discounts)},
              {"refunded", moneyText(net / 90)},
              {"tax", "0.00"},
              {"net", moneyText(net)},
              {"uncostedLines", days > 0 ? 3 : 0},
              {"expenses", moneyText(expenseTotal)},
              {"byDay", byDay},
              {"byHour", byHour},
              {"byCashier", byCashier},
              {"byTender", byTender},
              {"expensesByCategory", expenses},
              {"byRegister", byRegister},
              {"byCategory", byCategory},
              {"topProducts", top},
              {"currency", "BDT"}};
  // With no takings the profit keys are absent, not zero. Net profit can be negative: one day of
  // 1830000 earns 494100, less 2557000 in expenses, which leaves -2062900.
  if (net > 0) {
    report["grossProfit"] = moneyText(grossProfit);
    report["marginPercent"] = 27.0;
    report["netProfit"] = moneyText(grossProfit - expenseTotal);
  }
  return report;
}

// The handlers keep copies of the day, so their reports stay on it even if the service runs past
// midnight.
void scriptShopFloor(test::FakeService& service, ShopFloorDay todayDay) {
  const QDate today = sfDate(todayDay);
  const std::string pos = kPos;
  service.on("GET", pos + "/overview", [today](const FakeRequest&) { return FakeAnswer::json(sfOverview(today)); });
  service.on("GET", pos + "/reports/stock",
             [today](const FakeRequest&) { return FakeAnswer::json(sfStockReport(today)); });
  service.on("GET", pos + "/reports/stock-age", [](const FakeRequest&) { return FakeAnswer::json(sfStockAge()); });
  service.on("GET", pos + "/reports/export", [todayDay](const FakeRequest& r) {
    const std::string kind = sfParam(r, "kind").value_or("days");
    // Built from the same request, so from, to and channel narrow the export just as they do the
    // report.
    const Json report = shopFloorSalesReport(r, todayDay);
    // An unknown kind falls through to byDay. The product and stock kinds do too, but they take
    // their own branches below and never use this list.
    const char* list = kind == "hours"        ? "byHour"
                       : kind == "tenders"    ? "byTender"
                       : kind == "cashiers"   ? "byCashier"
                       : kind == "registers"  ? "byRegister"
                       : kind == "categories" ? "byCategory"
                       : kind == "expenses"   ? "expensesByCategory"
                                              : "byDay";
    std::string csv = "label,count,amount\n";
    if (kind == "products") {
      csv = "name,units,revenue\n";
      for (const Json& p : report["topProducts"])
        csv += p["name"].get<std::string>() + "," + std::to_string(p["units"].get<std::int64_t>()) + "," +
               p["revenue"].get<std::string>() + "\n";
    } else if (kind == "reorder" || kind == "dead-stock") {
      csv = "name,sku,onHand\n";
      // The day affects only lastSoldAt, which the CSV leaves out, so it changes no exported row.
      const QDate day = QDateTime::currentDateTimeUtc().addSecs(6 * 3600).date();
      const Json stock = sfStockReport(day);
      for (const Json& row : stock[kind == "reorder" ? "reorder" : "deadStock"])
        csv += row["name"].get<std::string>() + "," + row["sku"].get<std::string>() + "," +
               std::to_string(row["onHand"].get<std::int64_t>()) + "\n";
    } else {
      for (const Json& p : report[list])
        csv += p["label"].get<std::string>() + "," + std::to_string(p["count"].get<std::int64_t>()) + "," +
               p["amount"].get<std::string>() + "\n";
    }
    return FakeAnswer::text(csv, 200, "text/csv; charset=utf-8");
  });

  // Both handlers hold this pointer, which keeps the settings alive for as long as either handler
  // exists.
  auto settings = std::make_shared<SfSettings>();
  service.on("GET", pos + "/settings", [settings](const FakeRequest&) {
    std::lock_guard lock(settings->mutex);
    return FakeAnswer::json(settings->value);
  });
  service.on("PATCH", pos + "/settings", [settings](const FakeRequest& r) {
    // With exceptions turned off, malformed JSON gives a discarded value. That is not an object,
    // so it gets the same 400 as an array or a number, before the settings are touched.
    const Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object()) return FakeAnswer::json({{"message", "The body is not a JSON object."}}, 400);
    std::lock_guard lock(settings->mutex);
    // Merges at the top level only: null removes a key, another value replaces it whole, and keys
    // not sent stay as they are. {"priceRoundTo": 5, "receiptFooter": null} sets the first and
    // drops the second, which later reads then lack, as no default comes back.
    for (auto it = body.begin(); it != body.end(); ++it) {
      if (it.value().is_null())
        settings->value.erase(it.key());
      else
        settings->value[it.key()] = it.value();
    }
    return FakeAnswer::json(settings->value);
  });
}

}  // namespace ivrelt::demo
