/*
 * Scripts a fake accounting API for a demo shop by registering one handler or fixed answer per
 * method and path on the service. Statements come from literal figures that agree with one
 * another, while parcels, reversed transfers, report jobs and recorded payouts live in one Books
 * object that the handlers share. A POST changes that object and later GETs show the change: a
 * settlement shrinks the couriers' lists, a reversal marks a transfer, a new job is moved on by
 * each look at it. Handlers that touch Books lock its mutex first. The helpers in demo_books build
 * the JSON, the dates and the PDF.
 */
#include "demo_accounts.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>
#include <mutex>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/fake_service.h"

namespace ivrelt::demo {

// A named namespace: the demo's files are compiled as one unit, and their anonymous ones meet.
namespace demo_books {

using test::FakeAnswer;
using test::FakeRequest;

constexpr char kBase[] = "/api/v1/app/accounting/";

// Builds the full route from its last part, so the calls below name just what follows the base.
std::string path(const char* rest) { return std::string(kBase) + rest; }

// The shop's clock is a fixed UTC+6 offset, not a named zone, so the result doesn't depend on the
// time zone of the machine.
QDateTime shopNow() { return QDateTime::currentDateTimeUtc().toOffsetFromUtc(6 * 3600); }
std::string today() { return shopNow().date().toString(Qt::ISODate).toStdString(); }
// Timestamps are written in UTC with milliseconds, unlike today(), which gives the shop's own
// date. Between 18:00 and 24:00 UTC the two therefore show different days.
std::string isoNow(qint64 secondsAgo = 0) {
  return QDateTime::currentDateTimeUtc().addSecs(-secondsAgo).toString(Qt::ISODateWithMs).toStdString();
}

// The value of one key of a raw query ("from=2025-03-01&to=2025-03-15").
std::string queryValue(const std::string& query, const std::string& key) {
  // The "=" is part of what is compared, and the comparison is made just at the start of a
  // parameter, so a key can't match inside another key or a value.
  const std::string wanted = key + "=";
  std::size_t at = 0;
  // For key "to" in "from=2025-03-01&to=2025-03-15" the first pass fails at 0 and finds the "&" at
  // 15; the second starts at 16, matches, and returns the ten characters from 19. The last
  // parameter has no "&", so end is capped at the query's size, and at then becomes size + 1,
  // which stops the loop before compare could throw on a position past the end.
  while (at <= query.size()) {
    const std::size_t end = std::min(query.find('&', at), query.size());
    if (query.compare(at, wanted.size(), wanted) == 0)
      return query.substr(at + wanted.size(), end - at - wanted.size());
    at = end + 1;
  }
  // A missing key means the shop's current day, so a statement asked for without dates still
  // carries valid ones. The value is returned as it stands in the query, without percent decoding.
  return today();
}

// A one-page PDF that says which report it is.
std::string smallPdf(const std::string& title) {
  // Object n of the PDF is at index n - 1 here, and the "2 0 R" style references rely on that
  // order. The empty fourth entry is the page's content stream, filled in below once its length is
  // known.
  std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  // The title goes into a PDF string in parentheses without escaping, so it must hold no backslash
  // or unbalanced parenthesis. The titles from reportTitle have neither.
  const std::string text = "BT /F1 18 Tf 56 780 Td (Corner Store - " + title + ") Tj ET";
  // Length counts the text alone; the line break before "endstream" is not part of the stream.
  objects[3] = "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream";
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The offset has to be taken before the object is appended, because the cross-reference table
    // must point at the first byte of "n 0 obj".
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // The table has one entry more than there are objects: entry 0 is the head of the free list that
  // the format requires.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    // Each entry must be exactly 20 bytes, so the offset is padded to ten digits and the space
    // before the line break has to stay. An offset of 312 becomes "0000000312 00000 n ".
    const std::string digits = std::to_string(offset);
    out += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// One row of a statement; the id serves as both the account's id and its code.
Json line(const char* id, const char* name, const char* amount) {
  return Json{{"accountId", id}, {"code", id}, {"name", name}, {"amount", amount}};
}

// The ledger account's id is derived from the money account's id, as in "l-dma-bank", while the
// code is the same for all of them.
Json moneyAccount(const char* id, const char* kind, const char* name, const char* balance, bool active = true) {
  return Json{{"id", id},
              {"kind", kind},
              {"name", name},
              {"isActive", active},
              {"ledgerAccountId", std::string("l-") + id},
              {"code", "1010"},
              {"balance", balance}};
}

// A parcel whose cash the courier still holds. due is decimal text in taka and must be readable by
// std::stod, since sumOf adds it up.
struct Parcel {
  std::string shipmentId;
  std::string orderNumber;
  std::string due;
  int ageDays;
};

// A report job and its progress. needed == 0 marks a job that was seeded in its last state: it has
// no value in ends, so code that moves jobs on must leave it alone.
struct Job {
  Json record;
  int polls = 0;   // answers given while it was being made
  int needed = 0;  // polls before it ends
  std::string ends = {};
};

// The state that changes while the service runs. The handlers hold it through a shared_ptr and may
// be called at the same time, so reads and writes both need the mutex.
struct Books {
  std::mutex mutex;
  std::vector<Parcel> pathao;
  std::vector<Parcel> steadfast;
  std::set<std::string> reversed{"tr-3"};
  std::vector<Job> jobs;
  int madeJobs = 0;
  // Each payout's body and answer by its key: a retry of the body gets the answer again.
  std::map<std::string, std::pair<std::string, Json>> payouts;
};

// The whole due amount is reported as the cash on delivery too, with a flat charge beside it that
// is not taken off. An empty list gives an empty array, not null.
Json parcelsJson(const std::vector<Parcel>& parcels) {
  Json out = Json::array();
  for (const Parcel& p : parcels)
    out.push_back({{"shipmentId", p.shipmentId},
                   {"orderId", "o-" + p.orderNumber},
                   {"orderNumber", p.orderNumber},
                   {"codAmount", p.due},
                   {"charge", "60.00"},
                   {"due", p.due},
                   {"ageDays", p.ageDays},
                   {"trackingNumber", "DM" + p.orderNumber}});
  return out;
}

std::string sumOf(const std::vector<Parcel>& parcels) {
  long long paisa = 0;
  // Adding whole paisa keeps binary fractions from piling up in the total. The 0.5 rounds to the
  // nearest paisa, so "1250.50" adds 125050; this rounding is right for amounts of zero or more.
  // The twelve seeded Pathao parcels come to "12182.50".
  for (const Parcel& p : parcels) paisa += static_cast<long long>(std::stod(p.due) * 100 + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", paisa / 100, paisa % 100);
  return text;
}

// The balance and the parcel count are both taken from the list passed in, so they can't drift
// from the parcels shown under them.
Json courierJson(const char* provider, const char* name, const std::vector<Parcel>& parcels) {
  return Json{{"provider", provider},
              {"name", name},
              {"balance", sumOf(parcels)},
              {"parcels", static_cast<int>(parcels.size())},
              {"unsettled", parcelsJson(parcels)}};
}

// Builds a job's record as the API answers it. Both times are worked out from the moment of the
// call and then stay as stored: createdAt lies ageSeconds back and expiresAt thirty days ahead.
Json jobJson(const std::string& id, const std::string& report, const std::string& title, const std::string& status,
             const Json& days, qint64 ageSeconds) {
  Json job{{"id", id},
           {"report", report},
           {"title", title},
           {"status", status},
           {"createdAt", isoNow(ageSeconds)},
           {"expiresAt", QDateTime::currentDateTimeUtc().addDays(30).toString(Qt::ISODateWithMs).toStdString()},
           {"scheduled", false}};
  // The days go in at the top level, because a job has either from and to or a single asOf. A key
  // in days that matches one set above would replace it.
  for (const auto& [key, value] : days.items()) job[key] = value;
  return job;
}

// A name outside the list gets the plain title "Report" rather than an error.
const char* reportTitle(const std::string& report) {
  if (report == "profit-and-loss") return "Profit and loss";
  if (report == "balance-sheet") return "Balance sheet";
  if (report == "receivables") return "Customers owe";
  if (report == "payables") return "Suppliers owed";
  if (report == "vat") return "VAT summary";
  return "Report";
}

}  // namespace demo_books

// Seeds the books, then registers the routes. The handlers are called after this function has
// returned, so they capture the shared_ptr by value, and the books live as long as a handler holds
// them.
void scriptAccounts(test::FakeService& service) {
  using namespace demo_books;
  auto books = std::make_shared<Books>();
  const char* dues[] = {"450.00",  "1250.50", "780.00",  "2100.00", "350.25",  "990.00",
                        "1500.00", "620.75",  "1875.00", "300.00",  "1120.40", "845.60"};
  // Gives parcels dsh-101 to dsh-112 with orders 2041 to 2052. Ages run from 1 to 9 days and then
  // start again, so the tenth parcel is 1 day old. The bound must match the length of dues.
  for (int i = 0; i < 12; ++i)
    books->pathao.push_back({"dsh-" + std::to_string(101 + i), std::to_string(2041 + i), dues[i], 1 + i % 9});
  books->steadfast = {{"dsh-201", "2071", "640.00", 4}, {"dsh-202", "2072", "1180.00", 2}};
  // Only the record is given, so polls and needed stay 0 and polling never changes the seeded
  // jobs. This one must be pushed first, as its own route below reads jobs[0].
  books->jobs.push_back({jobJson("dj-1", "balance-sheet", "Balance sheet", "SUCCEEDED", {{"asOf", today()}}, 3600)});
  // The first eight characters of today's date, such as "2025-03-", plus "01" give the first day
  // of the current month.
  books->jobs.push_back({jobJson("dj-2", "vat", "VAT summary", "FAILED",
                                 {{"from", today().substr(0, 8) + "01"}, {"to", today()}}, 7200)});
  // back() is the failed VAT job just pushed, so this line has to stay between the two pushes.
  books->jobs.back().record["error"] = "The VAT rates of two products are missing";
  books->jobs.push_back({jobJson("dj-3", "profit-and-loss", "Profit and loss", "EXPIRED",
                                 {{"from", "2024-01-01"}, {"to", "2024-12-31"}}, 40 * 86400)});

  // A fixed answer, built once: queuedAt is half an hour before the service was scripted and
  // doesn't move with later requests, and the backfill never progresses.
  service.on("GET", path("setup"),
             FakeAnswer::json({{"status", "BACKFILLING"},
                               {"fiscalYearStartMonth", 7},
                               {"wouldStartOn", "2024-07-01"},
                               {"baseCurrency", "BDT"},
                               {"booksStartDate", "2024-07-01"},
                               {"backfill",
                                {{"status", "RUNNING"},
                                 {"phase", "orders"},
                                 {"processed", 4210},
                                 {"total", 6800},
                                 {"queuedAt", isoNow(1800)}}}}));
  // This one is a handler because withCouriers is added up from the parcels at each request and
  // drops once they are settled. The other amounts are literals: the three money balances add up
  // to cashTotal, and the customer dues differ by 500.00, which is why matches is false.
  service.on("GET", path("overview"), [books](const FakeRequest&) {
    std::lock_guard lock(books->mutex);
    return FakeAnswer::json(
        {{"status", "BACKFILLING"},
         {"money", Json::array({{{"moneyAccountId", "dma-bank"},
                                 {"name", "City Bank current"},
                                 {"kind", "BANK"},
                                 {"balance", "184500.00"}},
                                {{"moneyAccountId", "dma-bkash"},
                                 {"name", "bKash merchant"},
                                 {"kind", "MOBILE_WALLET"},
                                 {"balance", "26340.50"}},
                                {{"moneyAccountId", "dma-cash"},
                                 {"name", "Cash in hand"},
                                 {"kind", "CASH_IN_HAND"},
                                 {"balance", "12800.00"}}})},
         {"cashTotal", "223640.50"},
         {"customersOwe", "18450.00"},
         {"youOweSuppliers", "42300.00"},
         {"withCouriers", sumOf(books->pathao)},
         {"paidNotDelivered", "3600.00"},
         {"monthProfit", "38210.75"},
         {"monthRevenue", "156900.00"},
         {"monthExpenses", "24350.00"},
         {"months", Json::array({{{"month", "Oct"}, {"income", "1"}, {"expense", "1"}, {"profit", "31200.00"}},
                                 {{"month", "Nov"}, {"income", "1"}, {"expense", "1"}, {"profit", "28750.50"}},
                                 {{"month", "Dec"}, {"income", "1"}, {"expense", "1"}, {"profit", "-4200.00"}},
                                 {{"month", "Jan"}, {"income", "1"}, {"expense", "1"}, {"profit", "35100.00"}},
                                 {{"month", "Feb"}, {"income", "1"}, {"expense", "1"}, {"profit", "29980.25"}},
                                 {{"month", "Mar"}, {"income", "1"}, {"expense", "1"}, {"profit", "38210.75"}}})},
         {"booksCheck",
          {{"ledgerCustomerDues", "18450.00"},
           {"recordedCustomerDues", "18950.00"},
           {"ledgerSupplierPayables", "42300.00"},
           {"recordedSupplierPayables", "42300.00"},
           {"matches", false}}},
         {"booksUpdatedAt", isoNow(600)}});
  });
  // Only the dates follow the request. The figures are chained, so a change to one must be carried
  // on: 162400 - 3850 = 158550 net sales, + 4200 = 162750 revenue, - 98400 = 64350 gross profit, +
  // 1200 - 24350 = 41200 net profit.
  service.on("GET", path("profit-and-loss"), [](const FakeRequest& r) {
    return FakeAnswer::json(
        {{"from", queryValue(r.query, "from")},
         {"to", queryValue(r.query, "to")},
         {"current",
          {{"grossSales", "162400.00"},
           {"discounts", "3850.00"},
           {"returns", "0.00"},
           {"netSales", "158550.00"},
           {"deliveryIncome", "4200.00"},
           {"revenue", "162750.00"},
           {"costOfSales", "98400.00"},
           {"grossProfit", "64350.00"},
           {"otherIncome", Json::array({line("4900", "Supplier rebates", "1200.00")})},
           {"expenses", Json::array({line("6100", "Shop rent", "15000.00"), line("6200", "Staff wages", "8000.00"),
                                     line("6300", "Electricity", "1350.00")})},
           {"totalExpenses", "24350.00"},
           {"netProfit", "41200.00"},
           {"grossMargin", "39.5"}}}});
  });
  // Both sides must stay equal for the difference of 0.00 to hold: the four assets add up to
  // 569073.00, and so do liabilities of 45900.00 plus equity of 523173.00, which is the 450000.00
  // capital and the current earnings. Cash, customer dues and supplier dues repeat the overview's
  // figures.
  service.on("GET", path("balance-sheet"), [](const FakeRequest& r) {
    return FakeAnswer::json(
        {{"asOf", queryValue(r.query, "asOf")},
         {"assets",
          Json::array({line("1010", "Cash, bank and wallets", "223640.50"), line("1200", "Stock", "312800.00"),
                       line("1300", "Customers owe", "18450.00"), line("1400", "With couriers", "14182.50")})},
         {"liabilities",
          Json::array({line("2100", "Suppliers", "42300.00"), line("2200", "Customer advances", "3600.00")})},
         {"equity", Json::array({line("3100", "Owner's capital", "450000.00")})},
         {"currentEarnings", "73173.00"},
         {"totalAssets", "569073.00"},
         {"totalLiabilities", "45900.00"},
         {"totalEquity", "523173.00"},
         {"difference", "0.00"}});
  });
  // Returns the handler for one side of the aging report. The inner lambda copies the flag, since
  // it is called long after this one has returned.
  const auto aging = [](bool customers) {
    return [customers](const FakeRequest& r) {
      Json rows = Json::array();
      if (customers) {
        rows.push_back({{"name", "Rahim Traders"},
                        {"current", "6200.00"},
                        {"d31", "2500.00"},
                        {"d61", "0.00"},
                        {"d91", "1250.00"},
                        {"total", "9950.00"},
                        {"partyId", "cust-1"}});
        rows.push_back({{"name", "Nusrat Jahan"},
                        {"current", "4800.00"},
                        {"d31", "0.00"},
                        {"d61", "1200.00"},
                        {"d91", "0.00"},
                        {"total", "6000.00"},
                        {"partyId", "cust-2"}});
        // This row has no partyId, so the list also shows a customer that can't be linked to a
        // record.
        rows.push_back({{"name", "Karim Store"},
                        {"current", "2500.00"},
                        {"d31", "0.00"},
                        {"d61", "0.00"},
                        {"d91", "0.00"},
                        {"total", "2500.00"}});
      } else {
        rows.push_back({{"name", "Dhaka Wholesale"},
                        {"current", "30000.00"},
                        {"d31", "12300.00"},
                        {"d61", "0.00"},
                        {"d91", "0.00"},
                        {"total", "42300.00"},
                        {"partyId", "sup-1"}});
      }
      // The totals are literals and must follow the rows: 9950 + 6000 + 2500 = 18450 for
      // customers, and the single supplier's 42300.
      return FakeAnswer::json(
          {{"asOf", queryValue(r.query, "asOf")}, {"rows", rows}, {"total", customers ? "18450.00" : "42300.00"}});
    };
  };
  service.on("GET", path("receivables"), aging(true));
  service.on("GET", path("payables"), aging(false));
  // netPayable is output less input VAT, 12180.00 - 5240.00 = 6940.00, and the one rate's tax
  // equals the whole output VAT.
  service.on("GET", path("vat"), [](const FakeRequest& r) {
    return FakeAnswer::json({{"from", queryValue(r.query, "from")},
                             {"to", queryValue(r.query, "to")},
                             {"outputVat", "12180.00"},
                             {"inputVat", "5240.00"},
                             {"netPayable", "6940.00"},
                             {"byRate", Json::array({{{"rate", "7.5%"}, {"tax", "12180.00"}, {"orders", 214}}})},
                             {"bin", "004512399-0101"}});
  });
  // The list is wider than the overview's: it adds a drawer, a gateway and an inactive account.
  // The first three repeat the overview's balances and should change together with them.
  service.on("GET", path("money-accounts"), [](const FakeRequest&) {
    return FakeAnswer::json(Json::array({moneyAccount("dma-bank", "BANK", "City Bank current", "184500.00"),
                                         moneyAccount("dma-bkash", "MOBILE_WALLET", "bKash merchant", "26340.50"),
                                         moneyAccount("dma-cash", "CASH_IN_HAND", "Cash in hand", "12800.00"),
                                         moneyAccount("dma-drawer", "CASH_DRAWER", "Counter drawer", "4500.00"),
                                         moneyAccount("dma-old", "BANK", "Old savings", "0.00", false),
                                         moneyAccount("dma-gw", "GATEWAY", "Card gateway", "8200.00")}));
  });
  service.on("GET", path("transfers"), [books](const FakeRequest&) {
    std::lock_guard lock(books->mutex);
    const auto transfer = [&](const char* id, const char* from, const char* to, const char* amount, const char* fee,
                              const char* date, const char* reference, const char* note) {
      Json t{{"id", id},    {"fromMoneyAccountId", from}, {"toMoneyAccountId", to}, {"amount", amount}, {"fee", fee},
             {"date", date}};
      // Optional fields are left out rather than sent empty, so a transfer without a reference or
      // note has no such key.
      if (*reference) t["reference"] = reference;
      if (*note) t["note"] = note;
      // The set holds only ids, not times, so a reversed transfer always reads as reversed one day
      // before the request, even right after the reversal.
      if (books->reversed.count(id)) t["reversedAt"] = isoNow(86400);
      return t;
    };
    // The last transfer goes to "dma-closed", an id the money accounts list doesn't contain, so a
    // reader of this answer can't count on finding a name for both ends.
    return FakeAnswer::json(Json::array(
        {transfer("tr-1", "dma-bkash", "dma-bank", "20000.00", "185.00", "2025-03-12", "BK-88213", "Weekly sweep"),
         transfer("tr-2", "dma-cash", "dma-bank", "15000.00", "0.00", "2025-03-10", "", ""),
         transfer("tr-3", "dma-bank", "dma-cash", "5000.00", "0.00", "2025-03-08", "CHQ-1142", "Entered twice"),
         transfer("tr-4", "dma-gw", "dma-closed", "8200.00", "0.00", "2025-03-05", "", "")}));
  });
  // tr-3 is missing here because it starts out reversed. A new transfer above needs its id in this
  // list before it can be reversed.
  for (const char* id : {"tr-1", "tr-2", "tr-4"}) {
    // The id is copied into a string the handler owns. Reversing twice is harmless, as the set
    // keeps a single entry.
    service.on("POST", path("transfers/") + id + "/reverse", [books, id = std::string(id)](const FakeRequest&) {
      std::lock_guard lock(books->mutex);
      books->reversed.insert(id);
      return FakeAnswer::json(Json::array());
    });
  }
  service.on("GET", path("couriers"), [books](const FakeRequest&) {
    std::lock_guard lock(books->mutex);
    Json out = Json::array();
    // A courier with nothing left to settle disappears from the answer, so settling the last
    // parcels can leave an empty array.
    if (!books->pathao.empty()) out.push_back(courierJson("pathao", "Pathao", books->pathao));
    if (!books->steadfast.empty()) out.push_back(courierJson("steadfast", "Steadfast", books->steadfast));
    return FakeAnswer::json(out);
  });
  service.on("POST", path("courier-settlements"), [books](const FakeRequest& r) {
    // With exceptions turned off, a body that isn't JSON parses to a discarded value, which fails
    // the is_object test and gets the same 422 as a body without shipmentIds.
    const Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("shipmentIds"))
      return FakeAnswer::json({{"code", "VALIDATION"}, {"message", "Pick the parcels of the payout."}}, 422);
    // The lock covers the search for the key, the removal and the recording together. Otherwise
    // two requests with one key could both miss the entry and both be carried out.
    std::lock_guard lock(books->mutex);
    const std::string key = r.header("idempotency-key").value_or("");
    // A repeat of a key is the payout already recorded; another payout under it is refused.
    if (const auto kept = books->payouts.find(key); kept != books->payouts.end()) {
      // Bodies are compared as raw text, so the same JSON with other spacing or key order counts
      // as a different request.
      if (kept->second.first != r.body)
        return FakeAnswer::json(
            Json{{"code", "IDEMPOTENCY_KEY_REUSED"}, {"message", "This key was used for another request."}}, 422);
      return FakeAnswer::json(kept->second.second);
    }
    // The ids are looked for in both couriers' lists, and an id found in neither is passed over.
    // The answer's parcels figure counts the ids sent, not the parcels removed.
    std::set<std::string> paid;
    for (const Json& id : body["shipmentIds"]) paid.insert(id.get<std::string>());
    for (auto* list : {&books->pathao, &books->steadfast})
      std::erase_if(*list, [&](const Parcel& p) { return paid.count(p.shipmentId) > 0; });
    const Json answer = Json::array({{{"id", "set-" + key.substr(0, 8)},
                                      {"settledOn", body.value("settledOn", today())},
                                      {"grossCod", "0.00"},
                                      {"charges", "0.00"},
                                      {"netReceived", "0.00"},
                                      {"parcels", static_cast<int>(body["shipmentIds"].size())}}});
    // The stored answer is what a retry gets back. Without it a repeat would be handled as a new
    // payout.
    books->payouts[key] = {r.body, answer};
    return FakeAnswer::json(answer);
  });
  service.on("GET", path("report-jobs"), [books](const FakeRequest&) {
    std::lock_guard lock(books->mutex);
    Json out = Json::array();
    // Walks backwards because new jobs are appended, so the newest comes first.
    for (auto it = books->jobs.rbegin(); it != books->jobs.rend(); ++it) {
      // A job the tab lists also moves on, so that a named button's job shows as done later.
      if (it->needed > 0 && it->polls < it->needed) ++it->polls;
      // The needed > 0 test protects the seeded jobs, whose empty ends would otherwise overwrite
      // their status. Looks through the list and through a job's own route share one counter, so
      // two of one and one of the other finish a job.
      if (it->needed > 0 && it->polls >= it->needed) it->record["status"] = it->ends;
      out.push_back(it->record);
    }
    return FakeAnswer::json(out);
  });
  service.on("POST", path("report-jobs"), [books](const FakeRequest& r) {
    const Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object()) return FakeAnswer::json({{"message", "Unreadable request"}}, 400);
    std::lock_guard lock(books->mutex);
    const std::string report = body.value("report", "report");
    Json days = Json::object();
    // Copies only the days that were sent, so the record carries the same keys as the request.
    for (const char* key : {"from", "to", "asOf"})
      if (body.contains(key)) days[key] = body[key];
    Job job;
    // Uses the count before it is raised, so the first made job is dj-10, which is where the
    // routes below begin.
    job.record = jobJson("dj-" + std::to_string(10 + books->madeJobs), report, reportTitle(report), "QUEUED", days, 0);
    // Every third one fails; the others are ready after three looks.
    job.needed = 3;
    // The count is raised first and then tested, so dj-12, dj-15 and so on end as failed.
    job.ends = (++books->madeJobs % 3 == 0) ? "FAILED" : "SUCCEEDED";
    if (job.ends == "FAILED") job.record["error"] = "The service could not draw this report; try again later";
    books->jobs.push_back(job);
    return FakeAnswer::json(job.record);
  });
  service.on("GET", path("report-jobs/dj-1"), [books](const FakeRequest&) {
    std::lock_guard lock(books->mutex);
    // Jobs are only ever appended, so index 0 remains the balance sheet seeded first.
    return FakeAnswer::json(books->jobs[0].record);
  });
  // The routes are registered in advance, before their jobs exist. They cover dj-10 to dj-39, the
  // first thirty made jobs, and must start at the number the POST handler starts from.
  for (int n = 10; n < 40; ++n) {
    const std::string id = "dj-" + std::to_string(n);
    service.on("GET", path("report-jobs/") + id, [books, id](const FakeRequest&) {
      std::lock_guard lock(books->mutex);
      for (Job& job : books->jobs) {
        if (job.record["id"] != id) continue;
        // With needed at 3, the first and second looks answer RUNNING and the third gives the end
        // status. The counter stops at needed, so later looks repeat that result.
        if (job.polls < job.needed) ++job.polls;
        if (job.polls >= job.needed) {
          job.record["status"] = job.ends;
        } else if (job.polls > 0) {
          job.record["status"] = "RUNNING";
        }
        return FakeAnswer::json(job.record);
      }
      // Reached while no job with this id has been made yet.
      return FakeAnswer::json({{"message", "No such job"}}, 404);
    });
    // Draws the PDF from the job's title on each request. A download doesn't count as a look, so
    // it never moves the job on.
    service.on("GET", path("report-jobs/") + id + "/download", [books, id](const FakeRequest&) {
      std::lock_guard lock(books->mutex);
      for (const Job& job : books->jobs)
        if (job.record["id"] == id)
          return FakeAnswer::text(smallPdf(job.record.value("title", "Report")), 200, "application/pdf");
      return FakeAnswer::json({{"message", "No such job"}}, 404);
    });
  }
  // The seeded job's title never changes, so its PDF is built once, here.
  service.on("GET", path("report-jobs/dj-1/download"),
             FakeAnswer::text(smallPdf("Balance sheet"), 200, "application/pdf"));
}

}  // namespace ivrelt::demo
