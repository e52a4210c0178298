/*
 * Answers the ledger report requests of one fake shop with made-up but repeatable figures, as JSON
 * or as a spreadsheet or PDF file. scriptLedgerReports builds the customers and suppliers once and
 * registers the handlers, which share those lists read-only; cash days are worked out from the
 * date on each request. A handler checks the shop's header, turns the query into a map, then
 * filters and pages the parties while it sums totals over every match. The export handlers run the
 * same report and flatten its JSON into rows of text for ledgerFile. Amounts stay whole Paisa
 * until moneyText writes them.
 */
#include "demo_ledgers.h"

#include <QDateTime>
#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_catalogue.h"
#include "demo_shop.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;

constexpr char kReportsRoot[] = "/api/v1/app/pos/ledger-reports/";

// One customer or supplier. The same fields serve both sides, so a positive closing() is what a
// customer owes the shop or what the shop owes a supplier.
struct LedgerParty {
  std::string id;
  std::string name;   // empty: none
  std::string phone;  // empty: none
  Paisa opening = 0;
  Paisa in = 0;        // bought, or received from the supplier
  Paisa returned = 0;  // returned by the customer, or sent back to the supplier
  Paisa paid = 0;
  Paisa moneyBack = 0;  // suppliers only
  int lastInDaysAgo = 0;
  // Stays empty when nothing was paid, which keeps lastPaymentAt out of the row.
  std::optional<int> lastPaidDaysAgo;
  // Money back is added because it undoes part of a payment. Supplier 3 comes to 0 + 3000000 - 0 -
  // 750000 + 15050 = 2265050. A negative result means the party paid ahead.
  Paisa closing() const { return opening + in - returned - paid + moneyBack; }
};

// The counter's own twelve customers first, so their rows open the due ledgers the counter
// knows; then the rest of the 120, some known only by a phone and two by neither.
std::vector<LedgerParty> ledgerCustomers() {
  // The order counts: entry 0 becomes demo-cust-1 and entry 11 becomes demo-cust-12.
  const std::array<std::pair<const char*, const char*>, 12> counter{{{"রহিম উদ্দিন", "01711000001"},
                                                                     {"Fatema Begum", "01811000002"},
                                                                     {"করিম স্টোর", "01911000003"},
                                                                     {"Nusrat Jahan", "01611000004"},
                                                                     {"সুমাইয়া আক্তার", "01511000005"},
                                                                     {"Tanvir Hasan", "01711000006"},
                                                                     {"মিতালী রায়", "01811000007"},
                                                                     {"Arif Traders", "01911000008"},
                                                                     {"শাহানা পারভীন", "01611000009"},
                                                                     {"Jamal Hossain", "01511000010"},
                                                                     {"নাসির আহমেদ", "01711000011"},
                                                                     {"Rumana Akter", "01811000012"}}};
  const char* first[] = {"Sabbir", "Farhana", "Rakib", "Mim", "Shakil", "Tania", "Imran", "Lima", "Sohel", "Ruma"};
  const char* last[] = {"Ahmed", "Khatun", "Islam", "Chowdhury", "Sarker", "Mia", "Begum", "Roy", "Das", "Karim"};
  std::vector<LedgerParty> out;
  // Every figure below follows from i alone, so each run gives the same customers.
  for (int i = 1; i <= 120; ++i) {
    LedgerParty c;
    c.id = "demo-cust-" + std::to_string(i);
    if (i <= 12) {
      c.name = counter[static_cast<std::size_t>(i - 1)].first;
      c.phone = counter[static_cast<std::size_t>(i - 1)].second;
    } else {
      const std::string digits = std::to_string(i);
      // Pads the number to seven digits behind the prefix, so 13 becomes 01700000013, as long as
      // the counter's own numbers.
      c.phone = "0170" + std::string(7 - digits.size(), '0') + digits;
      // Multiples of 17 get no name. The others pick by last digit and by tens: 13 takes first[3]
      // and last[1].
      if (i % 17 != 0) c.name = std::string(first[i % 10]) + " " + last[(i / 10) % 10];
      // 102 is also a multiple of 17, so it has neither name nor phone, while 60 keeps its name.
      if (i == 60 || i == 102) c.phone.clear();
    }
    c.opening = i % 7 == 0 ? Paisa(i) * 15000 : 0;
    // Lies between 50000 and 949900 Paisa: customer 1 gets (500 + 733) * 100 = 123300.
    c.in = (500 + (i * 733) % 9000) * Paisa(100);
    c.returned = i % 9 == 0 ? 20000 : 0;
    // A quarter settled in full, one in twenty-three paid ahead, the rest owing part.
    if (i % 4 == 0) {
      c.paid = c.opening + c.in - c.returned;
    } else if (i % 23 == 0) {
      // Leaves a closing of -30000, which the owing filter drops. 92 is a multiple of 23 too, but
      // the branch above has already settled it.
      c.paid = c.opening + c.in - c.returned + 30000;
    } else {
      // Pays none, one or two thirds by the remainder of i: customer 1 pays 41100 of 123300 and
      // owes 82200, customer 3 pays nothing.
      c.paid = (c.in / 3) * (i % 3);
    }
    c.lastInDaysAgo = i % 60;
    if (c.paid > 0) c.lastPaidDaysAgo = i % 45;
    out.push_back(c);
  }
  return out;
}

// Works out the eight suppliers from their 1-based number n. Each ends with a positive closing, so
// all eight show up in the aging report when no search is given.
std::vector<LedgerParty> ledgerSuppliers() {
  const std::array<std::pair<const char*, const char*>, 8> named{{{"Rahim Traders", "01711000001"},
                                                                  {"Dhaka Electronics Wholesale", "01811000002"},
                                                                  {"Karim Store", "01911000003"},
                                                                  {"Nadia Foods", ""},
                                                                  {"Sylhet Tea House", ""},
                                                                  {"Chittagong Spices", ""},
                                                                  {"Bogura Dairy", ""},
                                                                  {"Khulna Fisheries", ""}}};
  std::vector<LedgerParty> out;
  for (std::size_t i = 0; i < named.size(); ++i) {
    const auto n = static_cast<Paisa>(i + 1);
    LedgerParty s;
    s.id = "demo-sup-" + std::to_string(i + 1);
    s.name = named[i].first;
    s.phone = named[i].second;
    s.opening = n % 3 == 0 ? 0 : n * 100000;
    // Evaluated left to right as (n * 7) % 10, so supplier 1 gets (7 + 2) * 1000000 = 9000000.
    s.in = (n * 7 % 10 + 2) * 1000000;
    s.returned = n % 4 == 0 ? 150000 : 0;
    // Pays a quarter, a half or three quarters, multiplying before it divides: supplier 1 pays
    // 9000000 * 2 / 4 = 4500000.
    s.paid = s.in * (n % 3 + 1) / 4;
    s.moneyBack = n == 3 ? 15050 : 0;
    s.lastInDaysAgo = static_cast<int>(n * 4);
    if (s.paid > 0) s.lastPaidDaysAgo = static_cast<int>(n * 3);
    out.push_back(s);
  }
  return out;
}

// Decodes the query string into a map. A key given twice keeps its last value, and a key not given
// stays absent, which the readers take as their cue for a default.
std::map<std::string, std::string> ledgerParams(const FakeRequest& request) {
  std::map<std::string, std::string> out;
  const QUrlQuery query(QString::fromStdString(request.query));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) out[key.toStdString()] = value.toStdString();
  return out;
}

// The whole value has to be a number that fits an int. Text such as "12a" gives `otherwise`, just
// as a missing key does.
int ledgerNumber(const std::map<std::string, std::string>& params, const char* key, int otherwise) {
  const auto it = params.find(key);
  if (it == params.end()) return otherwise;
  bool ok = false;
  const int value = QString::fromStdString(it->second).toInt(&ok);
  return ok ? value : otherwise;
}

// Counts back from the moment of the request, so the time of day is the present one and 0 means
// now.
std::string daysAgoIso(int days) {
  return QDateTime::currentDateTimeUtc().addDays(-days).toString(Qt::ISODateWithMs).toStdString();
}

// The shop's calendar runs a fixed six hours ahead of UTC, so its next day starts at 18:00 UTC.
// shopDayOf uses the same offset, and the two must agree for cashDays to compare their dates.
QDate shopToday() { return QDateTime::currentDateTimeUtc().toOffsetFromUtc(6 * 3600).date(); }

// The parties the search and the owing filter leave, in their order.
std::vector<const LedgerParty*> ledgerMatches(const std::vector<LedgerParty>& all,
                                              const std::map<std::string, std::string>& params, bool owingOnly) {
  const auto q = params.find("q");
  // Trimmed, so a search of nothing but blanks filters no one out.
  const QString wanted = q == params.end() ? QString() : QString::fromStdString(q->second).trimmed().toLower();
  // agingReport forces this through owingOnly; the other reports leave it to the query, where only
  // the exact text "true" turns it on.
  const bool owing = owingOnly || (params.count("owing") != 0 && params.at("owing") == "true");
  std::vector<const LedgerParty*> out;
  for (const LedgerParty& p : all) {
    // Drops the settled (0) as well as those who paid ahead (below 0).
    if (owing && p.closing() <= 0) continue;
    // Names match in either case, phones as typed. A party with neither is found by no search.
    if (!wanted.isEmpty() && !QString::fromStdString(p.name).toLower().contains(wanted) &&
        !QString::fromStdString(p.phone).contains(wanted))
      continue;
    // Points into `all`, which therefore has to outlive the result; the handlers' shared lists do.
    out.push_back(&p);
  }
  return out;
}

// The page and limit go back in the answer, while begin and end mark the matched rows to write,
// end not included. ledgerPageOf keeps begin <= end <= total.
struct LedgerPage {
  int page = 1;
  int limit = 50;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Turns page and limit into a range of rows. With 120 matches, page 3 of 50 gives rows 100 to 120;
// a page below 1 becomes 1, and the limit is held between 1 and 200.
LedgerPage ledgerPageOf(const std::map<std::string, std::string>& params, std::size_t total) {
  LedgerPage p;
  p.page = std::max(1, ledgerNumber(params, "page", 1));
  p.limit = std::clamp(ledgerNumber(params, "limit", 50), 1, 200);
  // Widened before multiplying so that a large page number cannot overflow an int. The cap at
  // total makes a page past the end an empty one instead of reading beyond the rows.
  p.begin = std::min(total, static_cast<std::size_t>(p.page - 1) * static_cast<std::size_t>(p.limit));
  p.end = std::min(total, p.begin + static_cast<std::size_t>(p.limit));
  return p;
}

// Leaves an unknown name or phone out of the row altogether, which is why customerSheet and
// agingSheet read both with a default.
void addParty(Json& row, const LedgerParty& p) {
  if (!p.name.empty()) row["name"] = p.name;
  if (!p.phone.empty()) row["phone"] = p.phone;
}

// Repeats the dates asked for as they came, or fills in the last 90 days. The customer and
// supplier figures do not move with this window; cashDays is what cuts by it.
Json windowOf(const std::map<std::string, std::string>& params) {
  const auto from = params.find("from");
  const auto to = params.find("to");
  return Json{{"from", from == params.end() ? daysAgoIso(90) : from->second},
              {"to", to == params.end() ? daysAgoIso(0) : to->second}};
}

// Builds the customers' page and its totals in one walk over the matches. `whole` is set for the
// file, which needs every row.
Json customersReport(const std::vector<LedgerParty>& all, const std::map<std::string, std::string>& params,
                     bool whole) {
  const std::vector<const LedgerParty*> rows = ledgerMatches(all, params, false);
  LedgerPage page = ledgerPageOf(params, rows.size());
  // Comes after ledgerPageOf, so it overrides a page or limit in the query: 120 matches become one
  // page with a limit of 120.
  if (whole) page = {1, static_cast<int>(rows.size()), 0, rows.size()};
  Json data = Json::array();
  Paisa opening = 0, bought = 0, returned = 0, paid = 0, closing = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LedgerParty& c = *rows[i];
    // Summed before the page test below, so the totals cover every match and stay the same from
    // page to page.
    opening += c.opening;
    bought += c.in;
    returned += c.returned;
    paid += c.paid;
    closing += c.closing();
    if (i < page.begin || i >= page.end) continue;
    Json row{{"id", c.id},
             {"opening", moneyText(c.opening)},
             {"bought", moneyText(c.in)},
             {"returned", moneyText(c.returned)},
             {"paid", moneyText(c.paid)},
             {"closing", moneyText(c.closing())},
             {"lastPurchaseAt", daysAgoIso(c.lastInDaysAgo)}};
    addParty(row, c);
    // Absent for a customer who has paid nothing.
    if (c.lastPaidDaysAgo) row["lastPaymentAt"] = daysAgoIso(*c.lastPaidDaysAgo);
    data.push_back(row);
  }
  Json out = windowOf(params);
  out["data"] = data;
  out["totals"] = Json{{"opening", moneyText(opening)},
                       {"bought", moneyText(bought)},
                       {"returned", moneyText(returned)},
                       {"paid", moneyText(paid)},
                       {"closing", moneyText(closing)}};
  out["total"] = rows.size();
  out["page"] = page.page;
  out["limit"] = page.limit;
  return out;
}

// Walks the matches as customersReport does, with the suppliers' own keys and the money they gave
// back. The name is written without a test because each of the eight has one, and supplierSheet
// counts on that key.
Json suppliersReport(const std::vector<LedgerParty>& all, const std::map<std::string, std::string>& params) {
  const std::vector<const LedgerParty*> rows = ledgerMatches(all, params, false);
  const LedgerPage page = ledgerPageOf(params, rows.size());
  Json data = Json::array();
  Paisa opening = 0, received = 0, returned = 0, paid = 0, back = 0, closing = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LedgerParty& s = *rows[i];
    opening += s.opening;
    received += s.in;
    returned += s.returned;
    paid += s.paid;
    back += s.moneyBack;
    closing += s.closing();
    if (i < page.begin || i >= page.end) continue;
    Json row{{"id", s.id},
             {"name", s.name},
             {"opening", moneyText(s.opening)},
             {"purchased", moneyText(s.in)},
             {"returned", moneyText(s.returned)},
             {"paid", moneyText(s.paid)},
             {"moneyBack", moneyText(s.moneyBack)},
             {"closing", moneyText(s.closing())},
             {"lastDeliveryAt", daysAgoIso(s.lastInDaysAgo)}};
    if (!s.phone.empty()) row["phone"] = s.phone;
    if (s.lastPaidDaysAgo) row["lastPaymentAt"] = daysAgoIso(*s.lastPaidDaysAgo);
    data.push_back(row);
  }
  Json out = windowOf(params);
  out["data"] = data;
  out["totals"] =
      Json{{"opening", moneyText(opening)}, {"purchased", moneyText(received)}, {"returned", moneyText(returned)},
           {"paid", moneyText(paid)},       {"moneyBack", moneyText(back)},     {"closing", moneyText(closing)}};
  out["total"] = rows.size();
  out["page"] = page.page;
  out["limit"] = page.limit;
  return out;
}

// What is owed, by the age of the sale or delivery it is left from: every fifth party has some
// of it over 90 days.
std::array<Paisa, 4> agingBuckets(const LedgerParty& p, std::size_t index) {
  // The shares depend on the party's place in the list. For 82200 owed at index 0, 24660 is over
  // 90 days, 16440 falls in out[1], nothing in out[2], and 41100 is left for out[0].
  const Paisa owed = p.closing();
  std::array<Paisa, 4> out{};
  const Paisa old = index % 5 == 0 ? owed * 3 / 10 : 0;
  const Paisa middle = index % 3 == 0 ? owed / 5 : 0;
  const Paisa older = index % 4 == 1 ? owed / 10 : 0;
  out[3] = old;
  out[2] = older;
  out[1] = middle;
  // Takes what the other shares leave, rounding included, so the four always add up to the
  // balance. The others reach 60 percent at most, so a positive balance leaves this one positive
  // too.
  out[0] = owed - old - middle - older;
  return out;
}

// Splits each balance by age for one side, customers or suppliers; `kind` is only passed on into
// the answer.
Json agingReport(const std::vector<LedgerParty>& all, const std::string& kind,
                 const std::map<std::string, std::string>& params) {
  // The `true` drops settled and prepaid parties whatever the query says, so agingBuckets is given
  // positive balances only.
  const std::vector<const LedgerParty*> rows = ledgerMatches(all, params, true);
  const LedgerPage page = ledgerPageOf(params, rows.size());
  Json data = Json::array();
  std::array<Paisa, 4> totals{};
  Paisa balance = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // i counts matches across pages, so the limit does not change a party's split, but a search
    // that moves the party up the list can.
    const std::array<Paisa, 4> b = agingBuckets(*rows[i], i);
    for (std::size_t k = 0; k < b.size(); ++k) totals[k] += b[k];
    balance += rows[i]->closing();
    if (i < page.begin || i >= page.end) continue;
    // Each key carries the first day of its bucket; agingSheet gives them the headings 0-30,
    // 31-60, 61-90 and over 90.
    Json row{{"id", rows[i]->id},      {"balance", moneyText(rows[i]->closing())},
             {"d0", moneyText(b[0])},  {"d31", moneyText(b[1])},
             {"d61", moneyText(b[2])}, {"d91", moneyText(b[3])}};
    addParty(row, *rows[i]);
    data.push_back(row);
  }
  return Json{{"kind", kind},
              {"asOf", daysAgoIso(0)},
              {"data", data},
              {"totals",
               {{"balance", moneyText(balance)},
                {"d0", moneyText(totals[0])},
                {"d31", moneyText(totals[1])},
                {"d61", moneyText(totals[2])},
                {"d91", moneyText(totals[3])}}},
              {"total", rows.size()},
              {"page", page.page},
              {"limit", page.limit}};
}

// Gives the shop's calendar day of a moment: 18:00 UTC on 1 May is already 2 May. Text that cannot
// be read gives an invalid date, which cashDays replaces with its default.
QDate shopDayOf(const std::string& iso) {
  const QDateTime at = QDateTime::fromString(QString::fromStdString(iso), Qt::ISODateWithMs);
  return at.isValid() ? at.toOffsetFromUtc(6 * 3600).date() : QDate();
}

// The money moved on one day. cashReport also sums into one of these, with the day left unset.
struct CashDay {
  QDate day;
  Paisa salesIn = 0, duesIn = 0, refundsOut = 0, suppliersOut = 0, suppliersIn = 0;
  // Goes below zero on a day that paid out more than it took in.
  Paisa net() const { return salesIn + duesIn + suppliersIn - refundsOut - suppliersOut; }
};

// Takes the day as text rather than from `d`, because the totals go through here too and belong to
// no single day.
Json cashDayJson(const std::string& day, const CashDay& d) {
  return Json{{"day", day},
              {"salesIn", moneyText(d.salesIn)},
              {"duesIn", moneyText(d.duesIn)},
              {"refundsOut", moneyText(d.refundsOut)},
              {"suppliersOut", moneyText(d.suppliersOut)},
              {"suppliersIn", moneyText(d.suppliersIn)},
              {"net", moneyText(d.net())}};
}

// The days of the window that moved money, newest first: two days in three, a supplier paid
// every fourth day, which some days outweighs what came in.
std::vector<CashDay> cashDays(const std::map<std::string, std::string>& params) {
  const QDate today = shopToday();
  const auto fromIt = params.find("from");
  const auto toIt = params.find("to");
  QDate first = fromIt == params.end() ? today.addDays(-89) : shopDayOf(fromIt->second);
  // `to` itself is not included: a window ending at the shop's midnight of 2 May has 1 May as its
  // last day. An invalid date stays invalid through addDays and is caught below.
  QDate last = toIt == params.end() ? today : shopDayOf(toIt->second).addDays(-1);
  if (!first.isValid()) first = today.addDays(-89);
  // No day after today is listed, however late the window ends.
  if (!last.isValid() || last > today) last = today;
  // Holds the list to 366 days at most, even when `from` lies many years back.
  first = std::max(first, last.addDays(-365));
  std::vector<CashDay> out;
  // A `from` later than the last day lists nothing.
  for (QDate d = last; d >= first; d = d.addDays(-1)) {
    // The day's own number decides its figures, so a date shows the same amounts in whichever
    // window it appears.
    const qint64 k = d.toJulianDay();
    if (k % 3 == 0) continue;
    CashDay day;
    day.day = d;
    // Runs from 200000 to 690000 Paisa in steps of 10000.
    day.salesIn = (2000 + (k * 37) % 50 * 100) * Paisa(100);
    day.duesIn = k % 2 == 1 ? (500 + k % 7 * 150) * Paisa(100) : 0;
    day.refundsOut = k % 5 == 0 ? 35000 : 0;
    // A day number divisible by 4 is even, so no dues come in on these days. Day number 100 would
    // take 200000, hand back 35000 and pay 600000, a net of -435000.
    day.suppliersOut = k % 4 == 0 ? 600000 : 0;
    day.suppliersIn = k % 11 == 0 ? 80000 : 0;
    out.push_back(day);
  }
  return out;
}

// Sums the listed days, then splits the sums by tender. The split is made from the totals, not day
// by day.
Json cashReport(const std::map<std::string, std::string>& params) {
  const std::vector<CashDay> days = cashDays(params);
  CashDay totals;
  Json list = Json::array();
  for (const CashDay& d : days) {
    totals.salesIn += d.salesIn;
    totals.duesIn += d.duesIn;
    totals.refundsOut += d.refundsOut;
    totals.suppliersOut += d.suppliersOut;
    totals.suppliersIn += d.suppliersIn;
    list.push_back(cashDayJson(d.day.toString(Qt::ISODate).toStdString(), d));
  }
  // In by tender in fixed shares, out by cash and bank transfer; the last share takes the rest,
  // so each side adds up to the totals.
  const Paisa in = totals.salesIn + totals.duesIn + totals.suppliersIn;
  const Paisa out = totals.refundsOut + totals.suppliersOut;
  // Each share rounds down: 1001 coming in gives 550, 250 and 120, which leaves 81 for the last
  // tender.
  const Paisa cashIn = in * 55 / 100, bkashIn = in * 25 / 100, cardIn = in * 12 / 100;
  const Paisa cashOut = out * 40 / 100;
  Json methods = Json::array();
  methods.push_back({{"method", "CASH"}, {"moneyIn", moneyText(cashIn)}, {"moneyOut", moneyText(cashOut)}});
  methods.push_back({{"method", "BKASH"}, {"moneyIn", moneyText(bkashIn)}, {"moneyOut", moneyText(0)}});
  methods.push_back({{"method", "CARD"}, {"moneyIn", moneyText(cardIn)}, {"moneyOut", moneyText(0)}});
  methods.push_back(
      {{"method", "NAGAD"}, {"moneyIn", moneyText(in - cashIn - bkashIn - cardIn)}, {"moneyOut", moneyText(0)}});
  methods.push_back({{"method", "BANK_TRANSFER"}, {"moneyIn", moneyText(0)}, {"moneyOut", moneyText(out - cashOut)}});
  Json report = windowOf(params);
  report["days"] = list;
  report["methods"] = methods;
  // The net is worked out from the summed fields and so equals the sum of the daily nets.
  report["totals"] = cashDayJson("", totals);
  return report;
}

// ---- the files -------------------------------------------------------------------------------

std::uint32_t crc32Of(const std::string& bytes) {
  // CRC-32 as zip entries carry it, worked out bit by bit without a table. The text 123456789
  // gives CBF43926.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the constant is
    // mixed in only for a set bit.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Writes the low byte first, as zip fields require: 0x21 in two bytes becomes 21 00. `bytes` must
// not exceed 4, since a 32-bit value cannot be shifted by 32.
void putLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFFu);
}

// A zip archive of stored (uncompressed) entries.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Each entry goes out as header, name and data, while its directory record is gathered
  // alongside. The directory then follows the last entry, and a closing record says where it
  // starts. Sizes and offsets have to fit 32 bits.
  std::string out;
  std::string directory;
  for (const auto& [name, data] : entries) {
    // Taken before the entry's header is written, because the directory record must point at that
    // header; the first entry has offset 0.
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32Of(data);
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    putLe(out, 0x04034b50u, 4);
    putLe(out, 20, 2);
    putLe(out, 0, 2);
    putLe(out, 0, 2);
    putLe(out, 0, 2);
    putLe(out, 0x21, 2);  // 1980-01-01
    putLe(out, crc, 4);
    // Packed and unpacked size, equal because the data is stored as it is.
    putLe(out, size, 4);
    putLe(out, size, 4);
    putLe(out, nameSize, 2);
    putLe(out, 0, 2);
    out += name;
    out += data;
    // The directory record repeats the checksum, sizes and name of the entry's header, and the two
    // must agree for readers to accept the archive.
    putLe(directory, 0x02014b50u, 4);
    putLe(directory, 20, 2);
    putLe(directory, 20, 2);
    putLe(directory, 0, 2);
    putLe(directory, 0, 2);
    putLe(directory, 0, 2);
    putLe(directory, 0x21, 2);
    putLe(directory, crc, 4);
    putLe(directory, size, 4);
    putLe(directory, size, 4);
    putLe(directory, nameSize, 2);
    putLe(directory, 0, 2);
    putLe(directory, 0, 2);
    putLe(directory, 0, 2);
    putLe(directory, 0, 2);
    putLe(directory, 0, 4);
    putLe(directory, offset, 4);
    directory += name;
  }
  // Has to be read before the directory is appended, or it would point at its end.
  const auto directoryAt = static_cast<std::uint32_t>(out.size());
  out += directory;
  putLe(out, 0x06054b50u, 4);
  putLe(out, 0, 2);
  putLe(out, 0, 2);
  // The count is written twice, for this disk and for the whole archive, which are the same here.
  // Two bytes hold up to 65535 entries.
  putLe(out, static_cast<std::uint32_t>(entries.size()), 2);
  putLe(out, static_cast<std::uint32_t>(entries.size()), 2);
  putLe(out, static_cast<std::uint32_t>(directory.size()), 4);
  putLe(out, directoryAt, 4);
  putLe(out, 0, 2);
  return out;
}

// Escapes in a single pass, so the ampersand of an escape it has just written is not escaped
// again. The bytes of Bangla text pass through unchanged.
std::string xmlText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// Puts a backslash before brackets and backslashes, which would otherwise end or alter a PDF
// string: a(b) becomes a\(b\).
std::string pdfText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Anything that is not a string becomes an empty cell instead of raising a type error.
std::string sheetCell(const Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

// Flattens the report's rows under a header row. Name and phone are read with a default because
// addParty may leave them out; the other keys are read directly and must be in every row.
std::vector<std::vector<std::string>> customerSheet(const Json& report) {
  std::vector<std::vector<std::string>> rows{{"Customer", "Phone", "Opening", "Bought", "Returned", "Paid", "Owes"}};
  for (const Json& r : report.at("data")) {
    rows.push_back({r.value("name", std::string()), r.value("phone", std::string()), sheetCell(r["opening"]),
                    sheetCell(r["bought"]), sheetCell(r["returned"]), sheetCell(r["paid"]), sheetCell(r["closing"])});
  }
  return rows;
}

// Reads the name directly, as suppliersReport writes it in each row; only the phone may be
// missing.
std::vector<std::vector<std::string>> supplierSheet(const Json& report) {
  std::vector<std::vector<std::string>> rows{
      {"Supplier", "Phone", "Opening", "Received", "Sent back", "Paid", "Money back", "You owe"}};
  for (const Json& r : report.at("data")) {
    rows.push_back({sheetCell(r["name"]), r.value("phone", std::string()), sheetCell(r["opening"]),
                    sheetCell(r["purchased"]), sheetCell(r["returned"]), sheetCell(r["paid"]),
                    sheetCell(r["moneyBack"]), sheetCell(r["closing"])});
  }
  return rows;
}

// Places the balance last, after the four ages that add up to it.
std::vector<std::vector<std::string>> agingSheet(const Json& report) {
  std::vector<std::vector<std::string>> rows{{"Name", "Phone", "0-30 days", "31-60", "61-90", "Over 90", "Total"}};
  for (const Json& r : report.at("data")) {
    rows.push_back({r.value("name", std::string()), r.value("phone", std::string()), sheetCell(r["d0"]),
                    sheetCell(r["d31"]), sheetCell(r["d61"]), sheetCell(r["d91"]), sheetCell(r["balance"])});
  }
  return rows;
}

// Groups the columns by direction, the three sums coming in before the two going out, which is not
// the order of the JSON keys.
std::vector<std::vector<std::string>> cashSheet(const Json& report) {
  std::vector<std::vector<std::string>> rows{
      {"Day", "At the till", "Due payments", "From suppliers", "Handed back", "To suppliers", "Net"}};
  for (const Json& d : report.at("days")) {
    rows.push_back({sheetCell(d["day"]), sheetCell(d["salesIn"]), sheetCell(d["duesIn"]), sheetCell(d["suppliersIn"]),
                    sheetCell(d["refundsOut"]), sheetCell(d["suppliersOut"]), sheetCell(d["net"])});
  }
  return rows;
}

using Sheet = std::vector<std::vector<std::string>>;

// Chooses the file by the `format` parameter; a missing or different value gets a 400. The PDF
// carries the title alone, so `rows` matter only to the spreadsheet.
FakeAnswer ledgerFile(const FakeRequest& r, const std::string& title, const Sheet& rows) {
  const std::map<std::string, std::string> params = ledgerParams(r);
  const auto format = params.find("format");
  if (format != params.end() && format->second == "xlsx") {
    return FakeAnswer::text(ledgerSheetFile(rows), 200,
                            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  }
  if (format != params.end() && format->second == "pdf") {
    return FakeAnswer::text(ledgerPdfFile("Corner Store - " + title), 200, "application/pdf");
  }
  return FakeAnswer::json({{"message", "Ask for format pdf or xlsx."}, {"code", "INVALID_FORMAT"}}, 400);
}

// value_or lets a request without the header be compared like any other.
bool ledgerShop(const FakeRequest& r) { return r.header("x-tenant-id").value_or("") == kDemoShop; }

FakeAnswer notThisShop() {
  return FakeAnswer::json({{"message", "This shop keeps no ledger reports."}, {"code", "NOT_FOUND"}}, 404);
}

}  // namespace

// Writes the rows as one worksheet and packs it with the parts a spreadsheet reader follows to
// find it: the root relationships name the workbook, whose own relationships lead through rId1 to
// sheet1.xml.
std::string ledgerSheetFile(const std::vector<std::vector<std::string>>& rows) {
  std::string sheet =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    sheet += "<row r=\"" + std::to_string(r + 1) + "\">";
    // A column is named by a single letter, so cells past Z are left out; the widest report here
    // has eight columns.
    for (std::size_t c = 0; c < rows[r].size() && c < 26; ++c) {
      // Rows count from 1 in a sheet: r = 0 and c = 2 give C1.
      const std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
      // The text sits in the cell itself, so the archive needs no shared strings part.
      sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + xmlText(rows[r][c]) + "</t></is></c>";
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  return storedZip({
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/xl/workbook.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
       "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
       "<sheets><sheet name=\"Report\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
       "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", sheet},
  });
}

// Builds a one-page PDF from five objects. An object's number is its index plus one, so "4 0 R"
// means objects[3], and reordering the list would break these references.
std::string ledgerPdfFile(const std::string& title) {
  std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  const std::string text = "BT /F1 18 Tf 56 780 Td (" + pdfText(title) + ") Tj ET";
  // Filled in last because the stream's dictionary must state the length of the finished text in
  // bytes.
  objects[3] = "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream";
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The table below needs the byte at which each object starts; the first starts at 9, right
    // after the version line.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // One more than the objects, because entry 0 is the free one every table opens with.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    const std::string digits = std::to_string(offset);
    // Entries must be exactly 20 bytes, so the offset is padded to ten digits (9 becomes
    // 0000000009) and a space stands before the line break.
    out += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Registers the reports and their files on the service.
void scriptLedgerReports(test::FakeService& service) {
  // Shared pointers, since the handlers go on using the lists after this function returns. The
  // lists are const, so requests can read them without a lock.
  const auto customers = std::make_shared<const std::vector<LedgerParty>>(ledgerCustomers());
  const auto suppliers = std::make_shared<const std::vector<LedgerParty>>(ledgerSuppliers());
  const std::string root = kReportsRoot;
  service.on("GET", root + "customers", [customers](const FakeRequest& r) {
    if (!ledgerShop(r)) return notThisShop();
    return FakeAnswer::json(customersReport(*customers, ledgerParams(r), false));
  });
  service.on("GET", root + "suppliers", [suppliers](const FakeRequest& r) {
    if (!ledgerShop(r)) return notThisShop();
    return FakeAnswer::json(suppliersReport(*suppliers, ledgerParams(r)));
  });
  service.on("GET", root + "aging/customers", [customers](const FakeRequest& r) {
    if (!ledgerShop(r)) return notThisShop();
    return FakeAnswer::json(agingReport(*customers, "customers", ledgerParams(r)));
  });
  service.on("GET", root + "aging/suppliers", [suppliers](const FakeRequest& r) {
    if (!ledgerShop(r)) return notThisShop();
    return FakeAnswer::json(agingReport(*suppliers, "suppliers", ledgerParams(r)));
  });
  service.on("GET", root + "cash", [](const FakeRequest& r) {
    if (!ledgerShop(r)) return notThisShop();
    return FakeAnswer::json(cashReport(ledgerParams(r)));
  });

  // The files hold the whole report: no page, no limit.
  service.on("GET", root + "customers/export", [customers](const FakeRequest& r) {
    if (!ledgerShop(r)) return notThisShop();
    // The `true` asks for every match; the search and owing filters of the query still apply to
    // the file.
    return ledgerFile(r, "Customers", customerSheet(customersReport(*customers, ledgerParams(r), true)));
  });
  service.on("GET", root + "suppliers/export", [suppliers](const FakeRequest& r) {
    if (!ledgerShop(r)) return notThisShop();
    return ledgerFile(r, "Suppliers", supplierSheet(suppliersReport(*suppliers, ledgerParams(r))));
  });
  for (const char* kind : {"customers", "suppliers"}) {
    // Copied into a string that the handler captures by value, as it runs after the loop has
    // ended.
    const std::string which = kind;
    const auto parties = which == "customers" ? customers : suppliers;
    service.on("GET", root + "aging/" + which + "/export", [parties, which](const FakeRequest& r) {
      if (!ledgerShop(r)) return notThisShop();
      std::map<std::string, std::string> params = ledgerParams(r);
      // Replaces the limit asked for: 200 is the most ledgerPageOf allows and covers all 120
      // customers, where the default of 50 would cut the sheet.
      params["limit"] = "200";
      return ledgerFile(r, which == "customers" ? "Who owes you" : "Whom you owe",
                        agingSheet(agingReport(*parties, which, params)));
    });
  }
  service.on("GET", root + "cash/export", [](const FakeRequest& r) {
    if (!ledgerShop(r)) return notThisShop();
    return ledgerFile(r, "Cash in and out", cashSheet(cashReport(ledgerParams(r))));
  });
}

}  // namespace ivrelt::demo
