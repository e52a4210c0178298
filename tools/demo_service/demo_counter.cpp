// The counter's endpoints of the demo service: settings and store, registers and shifts, the
// catalogue with lookup and search, customers and dues, pricing, sales (one record per
// idempotency key), receipts, the sales list and the sales report.
#include <QDateTime>
#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "demo_shop.h"
#include "demo_shop_floor.h"
#include "support/fake_service.h"

namespace ivrelt::demo {

using test::FakeAnswer;
using test::FakeRequest;
using test::FakeService;

// A set sessionId is what makes a register able to sell. Opening a shift sets it and closing
// clears it, so a register has at most one open shift at a time.
struct DemoRegister {
  std::string id;
  std::string name;
  bool active = true;
  std::optional<std::string> sessionId;  // the open shift
};

// The expected cash is not stored: figuresOf works it out from the sales and movements whenever it
// is asked for. The fields counted and closedAt stay empty until the shift is closed.
struct DemoSession {
  std::string id;
  std::string registerId;
  bool open = true;
  Paisa openingFloat = 0;
  std::string openedAt;
  std::optional<std::string> closedAt;
  std::optional<Paisa> counted;
  std::optional<std::string> note;
  Json movements = Json::array();
};

// The JSON detail is the record itself; reports and totals read their amounts back out of it with
// moneyAt. The result is kept so that a repeated request gets the same answer, and requests counts
// how often the key was sent.
struct DemoSale {
  std::string id;
  std::string key;
  std::string sessionId;
  Json detail;  // SaleDetailDto
  Json result;  // SaleResultDto
  int requests = 1;
};

// One shop's whole state, guarded by the lock of the DemoShop that owns it. Records refer to each
// other by id, because adding to these vectors can move their elements and leave pointers stale.
struct DemoCounter {
  std::string tenant;
  std::string prefix;  // of the ids made here, unique across shops
  std::string name;
  std::string slug;
  std::string phone;
  std::string address;
  std::vector<DemoRegister> registers;
  std::vector<DemoSession> sessions;
  std::vector<DemoItem> items;
  std::vector<DemoCustomer> customers;
  std::vector<DemoSale> sales;
  // Answers of keyed writes other than sales, by route and key, with the body they answered: a
  // retry of the same body gets the first answer, another body under the key is refused.
  struct KeptAnswer {
    int status = 200;
    Json answer;
    std::string body;
  };
  // The map key is the route's name, a blank and the idempotency key, so one key used for "open"
  // and for "cash" counts as two separate writes.
  std::map<std::string, KeptAnswer> answers;
  // These counters only go up, so an id is not given out twice within a shop. The prefix keeps the
  // ids of the two shops apart.
  int nextSale = 1;
  int nextSession = 1;
  int nextMovement = 1;
  int nextRegister = 1;
  int nextCustomer = 1;
  int nextItem = 1;
  // The first sale recorded becomes CS-1001. The seeded sales draw from the same counter.
  int nextOrderNumber = 1001;
};

namespace {

constexpr char kLocationId[] = "demo-loc-1";
constexpr char kLocationName[] = "Main shop";
constexpr char kCurrency[] = "BDT";
// Shifts, movements and sales all carry this one person. reportJson writes the same id and name by
// hand in its cashier row, so the two have to be changed together.
const Json kCashier = {{"id", "demo-user"}, {"name", "Demo Owner"}};

// ---- small helpers ----

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Converts to UTC before writing, so the stored times have one form whatever zone they came in.
std::string isoOf(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs).toStdString(); }
std::string nowIso() { return isoOf(QDateTime::currentDateTimeUtc()); }
// Text that cannot be read gives an invalid QDateTime rather than an error; placedAtOf checks for
// that before it uses a time from a request.
QDateTime parseIso(const std::string& text) { return QDateTime::fromString(qs(text), Qt::ISODateWithMs); }
// The shop's day (UTC+6) of an instant.
QDate shopDay(const QDateTime& t) { return t.toUTC().addSecs(6 * 3600).date(); }

// Builds a finished answer for a handler. The similar refusal further down builds a SaleOutcome,
// for code that does not answer requests itself.
FakeAnswer refused(int status, const char* code, const std::string& message) {
  return FakeAnswer::json({{"code", code}, {"message", message}, {"statusCode", status}}, status);
}

// An unreadable body becomes an empty object, so the handlers meet missing fields and give their
// own refusals. The sell route parses for itself, because it answers an unreadable body with a
// code of its own.
Json counterBody(const FakeRequest& request) {
  Json body = Json::parse(request.body, nullptr, false);
  return body.is_object() ? body : Json::object();
}

// A "+" in a query is a blank (the client writes a "+" itself as "%2B").
std::optional<std::string> queryValue(const FakeRequest& request, const char* key) {
  // Must happen before the decoding: "a+b%2Bc" becomes "a b%2Bc" and then "a b+c". Done
  // afterwards, it would turn the encoded plus into a blank as well.
  std::string raw = request.query;
  std::replace(raw.begin(), raw.end(), '+', ' ');
  const QUrlQuery query(qs(raw));
  // A key that is present but empty gives an empty text, not nullopt, which is why several callers
  // test for both.
  if (!query.hasQueryItem(QString::fromLatin1(key))) return std::nullopt;
  return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).toStdString();
}

// A missing value and one that is not a whole number both give the fallback. The range is left to
// the caller, which clamps it.
int queryInt(const FakeRequest& request, const char* key, int fallback) {
  const auto value = queryValue(request, key);
  if (!value) return fallback;
  bool ok = false;
  const int n = qs(*value).toInt(&ok);
  return ok ? n : fallback;
}

// A missing key and a value of another type both read as empty text. Use optionalText where "not
// sent" has to be told apart from "sent empty".
std::string counterText(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::string> optionalText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Request money comes as JSON numbers (or, leniently, text).
std::optional<Paisa> paisaOf(const Json& value) {
  // Turns an amount into hundredths: 12 gives 1200 and 12.5 gives 1250. Fractions are rounded, not
  // cut, because 0.29 * 100 comes out just below 29 in floating point and would lose a paisa.
  if (value.is_number_integer()) return value.get<std::int64_t>() * 100;
  if (value.is_number()) return static_cast<Paisa>(std::llround(value.get<double>() * 100));
  if (value.is_string()) {
    bool ok = false;
    const double d = qs(value.get<std::string>()).toDouble(&ok);
    if (ok) return static_cast<Paisa>(std::llround(d * 100));
  }
  return std::nullopt;
}

// A missing key, null and unreadable text all give nullopt. Zero and negative amounts pass
// through, so each caller checks the range it needs.
std::optional<Paisa> paisaAt(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return paisaOf(*it);
}

// Case folding covers letters beyond ASCII. Both sides of a comparison have to go through it.
std::string lower(const std::string& text) { return qs(text).toCaseFolded().toStdString(); }

// ---- the records as the client reads them ----

Json itemJson(const DemoItem& item, const std::optional<std::string>& matchedSerial = std::nullopt) {
  Json j = {{"variantId", item.variantId},
            {"productId", item.productId},
            {"name", item.name},
            {"sku", item.sku},
            {"price", moneyText(item.price)},
            {"currency", kCurrency},
            {"onlineVisibility", "SELLABLE"},
            {"stockEverywhere", item.stock},
            {"tracked", item.tracked},
            {"trackSerials", item.trackSerials}};
  // Optional fields are left out when unset, not sent as null. The stock at this place is sent
  // only for tracked items, while stockEverywhere is in every answer.
  if (item.label) j["label"] = *item.label;
  if (item.barcode) j["barcode"] = *item.barcode;
  if (item.compareAtPrice) j["compareAtPrice"] = moneyText(*item.compareAtPrice);
  if (item.tracked) j["stockHere"] = item.stock;
  if (item.warrantyMonths) j["warrantyMonths"] = *item.warrantyMonths;
  if (matchedSerial) j["matchedSerial"] = *matchedSerial;
  if (item.costPrice) j["costPrice"] = moneyText(*item.costPrice);
  return j;
}

// The search list's view of a customer. It carries the number of orders, which the dues view below
// leaves out.
Json customerJson(const DemoCustomer& c) {
  Json j = {{"id", c.id},
            {"kind", c.wholesale ? "WHOLESALE" : "RETAIL"},
            {"dueBalance", moneyText(c.dueBalance)},
            {"ordersCount", c.ordersCount},
            {"phone", c.phone},
            {"name", c.name}};
  if (c.email) j["email"] = *c.email;
  return j;
}

// A customer's dues: the balance carried in when the demo opened, then each sale left on due.
Json dueCustomerJson(const DemoCustomer& customer) {
  Json j = {{"id", customer.id},
            {"kind", customer.wholesale ? "WHOLESALE" : "RETAIL"},
            {"dueBalance", moneyText(customer.dueBalance)},
            {"phone", customer.phone},
            {"name", customer.name}};
  if (customer.email) j["email"] = *customer.email;
  return j;
}

// Fixed answers for the client. The pricing and selling code here does not read them, so changing
// a value changes what the client is told and not how recordSale works.
Json settingsJson() {
  return {{"receiptPaper", 80},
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
}

// The store block is filled from the counter, so each shop prints its own name, address and phone.
Json invoiceJson(const DemoCounter& c) {
  return {{"layout", "PLAIN"},
          {"watermark", false},
          {"brandLogos", Json::array()},
          {"marginTopMm", 0},
          {"marginBottomMm", 0},
          {"marginLeftMm", 0},
          {"marginRightMm", 0},
          {"showAmountInWords", true},
          {"showDueSummary", true},
          {"showSignatures", false},
          {"policyEnabled", false},
          {"policyPlacement", "OFF"},
          {"applyToPos", false},
          {"applyToOnline", true},
          {"store", {{"name", c.name}, {"address", c.address}, {"phone", c.phone}}},
          {"footerText", "ধন্যবাদ! Thank you for shopping with us."}};
}

// Null when the shop has no such register. The shop chosen for the request is the only one
// searched, so an id of the other shop is not found either.
const DemoRegister* registerOf(const DemoCounter& c, const std::string& id) {
  for (const auto& r : c.registers)
    if (r.id == id) return &r;
  return nullptr;
}
DemoRegister* registerOf(DemoCounter& c, const std::string& id) {
  // The const_cast takes away only what this overload added: the counter came in as non-const. It
  // saves a second copy of the search.
  return const_cast<DemoRegister*>(registerOf(static_cast<const DemoCounter&>(c), id));
}

// The pointer is good until another shift is added to the vector.
const DemoSession* sessionOf(const DemoCounter& c, const std::string& id) {
  for (const auto& s : c.sessions)
    if (s.id == id) return &s;
  return nullptr;
}
DemoSession* sessionOf(DemoCounter& c, const std::string& id) {
  return const_cast<DemoSession*>(sessionOf(static_cast<const DemoCounter&>(c), id));
}

// An empty or unknown id gives null. The pointer allows the stock to be changed in place and holds
// until an item is added.
DemoItem* itemOf(DemoCounter& c, const std::string& variantId) {
  for (auto& item : c.items)
    if (item.variantId == variantId) return &item;
  return nullptr;
}

DemoCustomer* customerOf(DemoCounter& c, const std::string& id) {
  for (auto& customer : c.customers)
    if (customer.id == id) return &customer;
  return nullptr;
}

const DemoSale* saleOf(const DemoCounter& c, const std::string& id) {
  for (const auto& s : c.sales)
    if (s.id == id) return &s;
  return nullptr;
}

// Reads back an amount that moneyText wrote: "12.50" gives 1250. Sums are thus done in whole
// paisa, not in floating point. A missing or unreadable amount counts as zero.
Paisa moneyAt(const Json& object, const char* key) {
  bool ok = false;
  const double d = qs(counterText(object, key)).toDouble(&ok);
  return ok ? static_cast<Paisa>(std::llround(d * 100)) : 0;
}

// The drawer's reckoning of a shift, from its sales and movements.
struct ShiftFigures {
  Paisa cashSales = 0;
  Paisa payIns = 0;
  Paisa payOuts = 0;
  Paisa drops = 0;
  Paisa salesTotal = 0;
  Paisa discountTotal = 0;
  int salesCount = 0;
  std::map<std::string, std::pair<int, Paisa>> tenders;
  // Only cash counts toward the drawer. A float of 2000, cash sales of 500, 100 paid in, 50 paid
  // out and a drop of 300 give 2250 expected.
  Paisa expected(Paisa openingFloat) const { return openingFloat + cashSales + payIns - payOuts - drops; }
};

// Worked out afresh at each call from the shop's sales and the shift's movements, so there is no
// running total to keep in step when a sale or movement is added.
ShiftFigures figuresOf(const DemoCounter& c, const DemoSession& s) {
  ShiftFigures f;
  for (const DemoSale& sale : c.sales) {
    if (sale.sessionId != s.id) continue;
    ++f.salesCount;
    f.salesTotal += moneyAt(sale.detail, "grandTotal");
    f.discountTotal += moneyAt(sale.detail, "discountTotal");
    for (const Json& t : sale.detail["tenders"]) {
      const std::string tender = counterText(t, "tender");
      // The stored amount is already net of change. For a bill of 370 paid with 400 in cash the
      // row holds 370, which is what stays in the drawer.
      const Paisa net = moneyAt(t, "amount");
      auto& [count, amount] = f.tenders[tender];
      // Counts tender rows, not sales: a sale split over two rows of the same tender adds two.
      ++count;
      amount += net;
      if (tender == "CASH") f.cashSales += net;
    }
  }
  for (const Json& m : s.movements) {
    const std::string type = counterText(m, "type");
    const Paisa amount = moneyAt(m, "amount");
    if (type == "PAY_IN") f.payIns += amount;
    if (type == "PAY_OUT") f.payOuts += amount;
    if (type == "DROP") f.drops += amount;
  }
  return f;
}

// Falls back to the id, so a shift can still be shown if its register is not found.
std::string registerName(const DemoCounter& c, const std::string& id) {
  const DemoRegister* r = registerOf(c, id);
  return r ? r->name : id;
}

Json summaryJson(const DemoCounter& c, const DemoSession& s) {
  Json j = {{"id", s.id},
            {"registerId", s.registerId},
            {"registerName", registerName(c, s.registerId)},
            {"status", s.open ? "OPEN" : "CLOSED"},
            {"openingFloat", moneyText(s.openingFloat)},
            {"openedAt", s.openedAt},
            {"openedBy", kCashier}};
  // Reckoned at each reading, so an open shift's expected cash grows with every cash sale rung up
  // on it.
  const Paisa expected = figuresOf(c, s).expected(s.openingFloat);
  j["expectedCash"] = moneyText(expected);
  // Present once the shift has been counted. The variance is counted minus expected, so a short
  // drawer shows below zero: 50 missing gives minus 50.
  if (s.counted) {
    j["countedCash"] = moneyText(*s.counted);
    j["variance"] = moneyText(*s.counted - expected);
  }
  if (s.closedAt) {
    j["closedAt"] = *s.closedAt;
    j["closedBy"] = kCashier;
  }
  if (s.note) j["note"] = *s.note;
  return j;
}

// The summary plus the figures behind it. Both take the expected cash from ShiftFigures, so the
// two places where it appears agree.
Json detailJson(const DemoCounter& c, const DemoSession& s) {
  const ShiftFigures f = figuresOf(c, s);
  Json j = summaryJson(c, s);
  const Paisa expected = f.expected(s.openingFloat);
  j["cash"] = {{"openingFloat", moneyText(s.openingFloat)},
               {"cashSales", moneyText(f.cashSales)},
               {"payIns", moneyText(f.payIns)},
               {"duesCollected", "0.00"},
               {"payOuts", moneyText(f.payOuts)},
               {"drops", moneyText(f.drops)},
               {"refunds", "0.00"},
               {"expenses", "0.00"},
               {"expected", moneyText(expected)}};
  Json tenders = Json::array();
  for (const auto& [tender, figure] : f.tenders)
    tenders.push_back({{"tender", tender}, {"count", figure.first}, {"amount", moneyText(figure.second)}});
  j["tenders"] = tenders;
  j["salesCount"] = f.salesCount;
  j["salesTotal"] = moneyText(f.salesTotal);
  j["discountTotal"] = moneyText(f.discountTotal);
  j["returnsCount"] = 0;
  j["movements"] = s.movements;
  j["locationId"] = kLocationId;
  return j;
}

Json registerJson(const DemoCounter& c, const DemoRegister& r) {
  // The day is the shop's, six hours ahead of UTC: a sale at 19:00 UTC counts for the next day, as
  // it is 01:00 at the shop.
  const QDate today = shopDay(QDateTime::currentDateTimeUtc());
  Paisa todaySales = 0;
  int todayCount = 0;
  for (const DemoSale& sale : c.sales) {
    // Matched by register and day, not by shift, so the figure runs on when one shift is closed
    // and another opened on the same day.
    if (counterText(sale.detail, "registerId") != r.id) continue;
    if (shopDay(parseIso(counterText(sale.detail, "placedAt"))) != today) continue;
    todaySales += moneyAt(sale.detail, "grandTotal");
    ++todayCount;
  }
  Json j = {{"id", r.id},
            {"name", r.name},
            {"locationId", kLocationId},
            {"locationName", kLocationName},
            {"isActive", r.active},
            {"todaySales", moneyText(todaySales)},
            {"todayCount", todayCount}};
  // The key openSession is there only while a shift is open; its absence tells the client that the
  // register is closed.
  if (r.sessionId) {
    if (const DemoSession* s = sessionOf(c, *r.sessionId)) j["openSession"] = summaryJson(c, *s);
  }
  return j;
}

Json registersJson(const DemoCounter& c) {
  Json list = Json::array();
  for (const auto& r : c.registers) list.push_back(registerJson(c, r));
  return list;
}

// ---- pricing ----

struct PricedLine {
  // Points into the counter's items, so a priced line must be used before an item is added.
  // recordSale changes the stock through it.
  DemoItem* item = nullptr;
  std::int64_t quantity = 0;
  Paisa unit = 0;
  Paisa discount = 0;
  std::vector<std::string> serials;
  std::optional<std::string> note;
  Paisa gross() const { return unit * quantity; }
  Paisa total() const { return gross() - discount; }
};

struct PricedBill {
  std::vector<PricedLine> lines;
  Paisa subtotal = 0;
  // One sum for both kinds of discount, so total subtracts it once from a subtotal that is still
  // before any discount.
  Paisa discount = 0;  // the lines' and the bill's
  Paisa total() const { return subtotal - discount; }
};

Paisa discountOf(const Json& discount, Paisa base) {
  if (!discount.is_object()) return 0;
  const std::optional<Paisa> value = paisaAt(discount, "value");
  if (!value || *value <= 0) return 0;
  // A percentage also went through paisaAt, so 10 percent arrives as 1000 and the divisor is
  // 10000: on 500.00 that is 50000 * 1000 / 10000 = 5000, or 50.00. Parts of a paisa are dropped.
  // A type other than PERCENT is taken as an amount.
  const Paisa off = counterText(discount, "type") == "PERCENT" ? base * *value / 10000 : *value;
  // Caps the discount at the amount it is taken from: 80 off a line of 50 takes 50.
  return std::clamp<Paisa>(off, 0, base);
}

// An unknown variant or a quantity below one is a refusal (the message says which).
std::optional<PricedBill> priceBill(DemoCounter& c, const Json& body, std::string& problem) {
  // Changes neither stock nor numbering, so the quote route and recordSale can both use it and
  // price the same body alike. The first bad line ends the work, and its reason goes into problem.
  PricedBill bill;
  const auto lines = body.find("lines");
  if (lines == body.end() || !lines->is_array() || lines->empty()) {
    problem = "A sale needs at least one line.";
    return std::nullopt;
  }
  for (const Json& line : *lines) {
    PricedLine priced;
    priced.item = itemOf(c, counterText(line, "variantId"));
    if (!priced.item) {
      problem = "This item is no longer sold: " + counterText(line, "variantId");
      return std::nullopt;
    }
    const auto quantity = line.find("quantity");
    // Rounded to a whole number: 1.5 becomes 2, while 0.4 becomes 0 and is refused below. A
    // missing or non-numeric quantity also becomes 0.
    priced.quantity = quantity != line.end() && quantity->is_number() ? std::llround(quantity->get<double>()) : 0;
    if (priced.quantity < 1) {
      problem = "A line needs a quantity of at least one.";
      return std::nullopt;
    }
    // A price sent with the line takes the place of the item's own, for this line only; the item
    // keeps its price.
    priced.unit = paisaAt(line, "unitPrice").value_or(priced.item->price);
    priced.discount = discountOf(line.value("discount", Json()), priced.gross());
    // Serials are taken as sent, and entries that are not text are passed over. They are not
    // compared with the quantity here.
    if (const auto serials = line.find("serials"); serials != line.end() && serials->is_array()) {
      for (const Json& s : *serials)
        if (s.is_string()) priced.serials.push_back(s.get<std::string>());
    }
    priced.note = optionalText(line, "note");
    bill.subtotal += priced.gross();
    bill.discount += priced.discount;
    bill.lines.push_back(std::move(priced));
  }
  // Taken from what the line discounts have left. With lines worth 200 and 10 off on a line, a
  // further 10 percent is reckoned on 190, which gives 19, a discount of 29 and a total of 171.
  bill.discount += discountOf(body.value("discount", Json()), bill.subtotal - bill.discount);
  return bill;
}

Json quoteJson(const PricedBill& bill) {
  return {{"subtotal", moneyText(bill.subtotal)},
          {"discountTotal", moneyText(bill.discount)},
          {"taxTotal", "0.00"},
          {"taxInclusive", true},
          {"grandTotal", moneyText(bill.total())}};
}

// ---- sales ----

struct SaleOutcome {
  // Set when the sale was recorded; code and message then stay empty. When it is empty, status,
  // code and message say why.
  std::optional<DemoSale> sale;
  int status = 201;
  std::string code;
  std::string message;
};

SaleOutcome refusal(int status, const char* code, std::string message) {
  SaleOutcome out;
  out.status = status;
  out.code = code;
  out.message = std::move(message);
  return out;
}

// An id in the body settles it: if it is unknown the result is null, and the customer block is not
// tried. Without an id, the block is matched by phone or email, and a new customer is made when no
// one fits.
DemoCustomer* customerFor(DemoCounter& c, const Json& body) {
  if (const auto id = optionalText(body, "customerId")) return customerOf(c, *id);
  const auto block = body.find("customer");
  if (block == body.end() || !block->is_object()) return nullptr;
  const std::optional<std::string> phone = optionalText(*block, "phone");
  const std::optional<std::string> email = optionalText(*block, "email");
  // Customers are tried in list order and the first with either the phone or the email is taken,
  // so a phone match further down does not beat an email match above it.
  for (auto& customer : c.customers) {
    if (phone && customer.phone == *phone) return &customer;
    if (email && customer.email == email) return &customer;
  }
  DemoCustomer fresh;
  fresh.id = c.prefix + "-cust-" + std::to_string(c.nextCustomer++);
  // The first of name, phone and email that was sent becomes the name shown.
  fresh.name = optionalText(*block, "name").value_or(phone.value_or(email.value_or("")));
  fresh.phone = phone.value_or("");
  fresh.email = email;
  // May move the whole vector, so pointers to customers taken earlier must not be used after this.
  c.customers.push_back(fresh);
  return &c.customers.back();
}

std::string placedAtOf(const Json& body, const std::optional<std::string>& at) {
  // The order of choice is the caller's time, soldAt, billDate and then now. A time that cannot be
  // read is passed over for the next one.
  if (at) return *at;
  if (const auto soldAt = optionalText(body, "soldAt"); soldAt && parseIso(*soldAt).isValid()) {
    // Written again through isoOf, so a time sent with another offset is stored in UTC like the
    // rest.
    return isoOf(parseIso(*soldAt));
  }
  if (const auto day = optionalText(body, "billDate")) {
    const QDate date = QDate::fromString(qs(*day), Qt::ISODate);
    // Noon at the shop on the day given.
    if (date.isValid()) return isoOf(QDateTime(date, QTime(6, 0), Qt::UTC));
  }
  return nowIso();
}

// Records a sale of `body` (a SaleInputDto); `at` places it at another time than the body says.
SaleOutcome recordSale(DemoCounter& c, const Json& body, const std::string& key,
                       const std::optional<std::string>& at = std::nullopt) {
  // The refusals come first; stock, numbers and balances change only after the last of them, so a
  // refused sale leaves those as they were.
  const std::string registerId = counterText(body, "registerId");
  const DemoRegister* reg = registerOf(c, registerId);
  if (!reg || !reg->active) return refusal(404, "REGISTER_NOT_FOUND", "This register does not exist or is off.");
  if (!reg->sessionId) return refusal(409, "SHIFT_NOT_OPEN", "Open a shift on this register before selling.");
  std::string problem;
  std::optional<PricedBill> bill = priceBill(c, body, problem);
  if (!bill) return refusal(422, "INVALID_SALE", problem);

  // DUE is a promise and not money, so it is summed apart from paid. Cash is also summed alone, as
  // change can come only out of cash.
  Paisa paid = 0;
  Paisa cash = 0;
  Paisa onDue = 0;
  const auto tenders = body.find("tenders");
  if (tenders != body.end() && tenders->is_array()) {
    for (const Json& t : *tenders) {
      const Paisa amount = paisaAt(t, "amount").value_or(0);
      const std::string tender = counterText(t, "tender");
      if (tender == "DUE") {
        onDue += amount;
      } else {
        paid += amount;
        if (tender == "CASH") cash += amount;
      }
    }
  }
  const Paisa total = bill->total();
  // Change is what was paid above the total, but no more than the cash handed over. A bill of 370
  // paid with 300 by bKash and 100 in cash gives 30 back, and takenIn is 370.
  const Paisa change = std::clamp<Paisa>(paid - total, 0, cash);
  const Paisa takenIn = paid - change;
  if (takenIn + onDue < total) return refusal(422, "UNDERPAID", "The tenders do not cover the bill.");
  // A due larger than the unpaid rest is cut down to it: a bill of 500 with 300 in cash and 250 on
  // due leaves 200 owed.
  onDue = std::min(onDue, total - takenIn);
  // Comes after the payment check, because it may add a customer to the shop. The one refusal left
  // after it applies only when it found and made nobody.
  DemoCustomer* customer = customerFor(c, body);
  if (onDue > 0 && !customer) return refusal(422, "CUSTOMER_REQUIRED", "A sale on due needs a customer.");

  DemoSale sale;
  // Numbers are drawn only now, past the refusals, so a refused sale leaves no gap in the ids or
  // order numbers.
  sale.id = c.prefix + "-sale-" + std::to_string(c.nextSale++);
  sale.key = key;
  // The shift is fixed at the time of selling. figuresOf counts the sale for this shift even if
  // placedAt lies on another day.
  sale.sessionId = *reg->sessionId;
  const std::string number = "CS-" + std::to_string(c.nextOrderNumber++);
  const std::string placedAt = placedAtOf(body, at);
  const QDateTime placed = parseIso(placedAt);

  Json items = Json::array();
  std::int64_t units = 0;
  int lineNo = 0;
  for (PricedLine& line : bill->lines) {
    DemoItem& item = *line.item;
    Json serials = Json::array();
    for (const std::string& serial : line.serials) {
      Json s = {{"serial", serial}, {"status", "SOLD"}};
      // Counted in calendar months from the time of sale, so a backdated sale gets a warranty that
      // ends earlier.
      if (item.warrantyMonths) s["warrantyEndsAt"] = isoOf(placed.addMonths(*item.warrantyMonths));
      serials.push_back(s);
      // A sold serial leaves the item, after which the lookup and the serials list no longer find
      // it. A serial the item does not hold changes nothing.
      item.serials.erase(std::remove(item.serials.begin(), item.serials.end(), serial), item.serials.end());
    }
    // Held at zero: selling 5 with 3 in stock leaves 0. Untracked items keep their figure.
    if (item.tracked) item.stock = std::max<std::int64_t>(0, item.stock - line.quantity);
    // Units and not lines: one line of 1 and another of 3 give an itemCount of 4.
    units += line.quantity;
    // Name, SKU and price are copied into the line, so a later change to the item does not alter a
    // sale already made.
    Json j = {{"id", sale.id + "-line-" + std::to_string(++lineNo)},
              {"name", item.name},
              {"sku", item.sku},
              {"unitPrice", moneyText(line.unit)},
              {"quantity", line.quantity},
              {"discountTotal", moneyText(line.discount)},
              {"taxTotal", "0.00"},
              {"lineTotal", moneyText(line.total())},
              {"refundedQuantity", 0},
              {"serials", serials},
              {"variantId", item.variantId}};
    if (item.label) j["variantLabel"] = *item.label;
    if (line.note) j["note"] = *line.note;
    if (item.warrantyMonths) j["warrantyMonths"] = *item.warrantyMonths;
    items.push_back(j);
  }

  Json saleTenders = Json::array();
  if (tenders != body.end() && tenders->is_array()) {
    // Makes sure that the change is taken off once. With 500 in cash on a bill of 370 the first
    // cash row keeps 370 and shows 130 as changeGiven; later cash rows keep their full amount.
    bool changeGiven = false;
    for (const Json& t : *tenders) {
      const std::string tender = counterText(t, "tender");
      // A row's amount is what the shop keeps; the change comes out of the first cash row.
      const Paisa rowChange = tender == "CASH" && !changeGiven ? change : 0;
      if (tender == "CASH") changeGiven = true;
      Json j = {{"tender", tender},
                {"amount", moneyText(paisaAt(t, "amount").value_or(0) - rowChange)},
                {"changeGiven", moneyText(rowChange)}};
      if (const auto reference = optionalText(t, "reference")) j["reference"] = *reference;
      saleTenders.push_back(j);
    }
  }
  // On a bill of 500, 500 in cash is PAID, 300 with 200 on due is PARTIALLY_PAID, and the whole
  // 500 on due is UNPAID.
  const std::string paymentStatus = onDue <= 0 ? "PAID" : (takenIn > 0 ? "PARTIALLY_PAID" : "UNPAID");
  // Must come before the detail and the result are built, since both report the balance with this
  // sale already in it.
  if (customer) {
    customer->dueBalance += onDue;
    ++customer->ordersCount;
  }
  Json detail = {{"id", sale.id},
                 {"orderNumber", number},
                 {"placedAt", placedAt},
                 {"status", "DELIVERED"},
                 {"paymentStatus", paymentStatus},
                 {"grandTotal", moneyText(total)},
                 {"totalPaid", moneyText(takenIn)},
                 {"totalRefunded", "0.00"},
                 {"duePaid", "0.00"},
                 {"currency", kCurrency},
                 {"itemCount", units},
                 {"tenders", saleTenders},
                 {"subtotal", moneyText(bill->subtotal)},
                 {"discountTotal", moneyText(bill->discount)},
                 {"taxTotal", "0.00"},
                 {"items", items},
                 {"refunds", Json::array()}};
  // A sale without a customer has none of these keys; the readers get empty text for them through
  // counterText.
  if (customer) {
    detail["customerId"] = customer->id;
    detail["customerName"] = customer->name;
    if (!customer->phone.empty()) detail["phone"] = customer->phone;
    detail["customerDueBalance"] = moneyText(customer->dueBalance);
  }
  // Written for every sale. The sales list sums it as the due, and the customer's dues page finds
  // open sales by it.
  detail["amountDue"] = moneyText(onDue);
  detail["registerName"] = reg->name;
  detail["cashier"] = kCashier;
  if (const auto note = optionalText(body, "note")) detail["note"] = *note;
  detail["registerId"] = reg->id;
  detail["sessionId"] = sale.sessionId;
  sale.detail = detail;

  // The short form that sell answers with. It is stored beside the detail so that a retry gets
  // these same figures, even if the customer's balance has changed since.
  sale.result = {{"orderId", sale.id},         {"orderNumber", number},       {"grandTotal", moneyText(total)},
                 {"paid", moneyText(takenIn)}, {"change", moneyText(change)}, {"due", moneyText(onDue)}};
  if (customer) sale.result["customerDueBalance"] = moneyText(customer->dueBalance);
  SaleOutcome out;
  // The caller gets a copy, taken before the original is moved into the list, and so holds nothing
  // that a later sale could invalidate.
  out.sale = sale;
  c.sales.push_back(std::move(sale));
  return out;
}

// Copies a fixed choice of fields, which leaves out the lines, the notes and the totals that only
// the full record shows. Keys the sale lacks, such as the customer's, are skipped.
Json listItemJson(const Json& detail) {
  static const char* const keys[] = {"id",         "orderNumber",  "placedAt",      "status",       "paymentStatus",
                                     "grandTotal", "totalPaid",    "totalRefunded", "duePaid",      "currency",
                                     "itemCount",  "tenders",      "customerId",    "customerName", "phone",
                                     "amountDue",  "registerName", "cashier"};
  Json j = Json::object();
  for (const char* key : keys)
    if (detail.contains(key)) j[key] = detail[key];
  return j;
}

// Each filter that is present must hold; one that is absent lets every sale through.
bool saleMatches(const Json& detail, const FakeRequest& r) {
  if (const auto q = queryValue(r, "q"); q && !q->empty()) {
    // The search text is matched as one piece against number, name and phone joined by blanks, not
    // word by word as in the product search.
    const std::string hay = lower(counterText(detail, "orderNumber") + " " + counterText(detail, "customerName") + " " +
                                  counterText(detail, "phone"));
    if (hay.find(lower(*q)) == std::string::npos) return false;
  }
  const QDateTime placed = parseIso(counterText(detail, "placedAt"));
  // The start is included and the end is not, so two ranges that meet at an instant do not both
  // count a sale made at it.
  if (const auto from = queryValue(r, "from"); from && placed < parseIso(*from)) return false;
  if (const auto to = queryValue(r, "to"); to && placed >= parseIso(*to)) return false;
  if (const auto reg = queryValue(r, "registerId"); reg && counterText(detail, "registerId") != *reg) return false;
  if (const auto tender = queryValue(r, "tender")) {
    bool any = false;
    // One row with the tender is enough, so a split sale is found under each of its tenders.
    for (const Json& t : detail["tenders"]) any = any || counterText(t, "tender") == *tender;
    if (!any) return false;
  }
  return true;
}

// Newest first, as the list asks.
std::vector<const Json*> salesMatching(const DemoCounter& c, const FakeRequest& r) {
  // The pointers go into the counter's sales, so the result has to be used up under the same lock
  // and before another sale is added.
  std::vector<const Json*> out;
  for (auto it = c.sales.rbegin(); it != c.sales.rend(); ++it)
    if (saleMatches(it->detail, r)) out.push_back(&it->detail);
  // Sorting is needed because a sale can be given an earlier time than its turn in the list. The
  // backward walk with a stable sort puts the later recorded first when two times are equal.
  std::stable_sort(out.begin(), out.end(), [](const Json* a, const Json* b) {
    return parseIso(counterText(*a, "placedAt")) > parseIso(counterText(*b, "placedAt"));
  });
  return out;
}

Json salesPageJson(const DemoCounter& c, const FakeRequest& r) {
  const std::vector<const Json*> matching = salesMatching(c, r);
  const int page = std::max(1, queryInt(r, "page", 1));
  const int limit = std::clamp(queryInt(r, "limit", 20), 1, 100);
  Json data = Json::array();
  Paisa sales = 0, due = 0;
  // Goes through every match, because the summary covers the whole search; only the rows of the
  // asked page are copied. Page 2 with a limit of 20 takes the matches 20 to 39, counted from
  // zero.
  for (size_t i = 0; i < matching.size(); ++i) {
    sales += moneyAt(*matching[i], "grandTotal");
    due += moneyAt(*matching[i], "amountDue");
    if (i >= size_t(page - 1) * limit && i < size_t(page) * limit) data.push_back(listItemJson(*matching[i]));
  }
  return {{"data", data},
          {"summary",
           {{"count", matching.size()},
            {"sales", moneyText(sales)},
            {"returned", "0.00"},
            {"net", moneyText(sales)},
            {"due", moneyText(due)},
            {"collected", moneyText(sales - due)}}},
          {"total", matching.size()},
          {"page", page},
          {"limit", limit}};
}

Json reportJson(const DemoCounter& c, const FakeRequest& r) {
  // Uses the same filter as the sales list, so the report and the list cover the same sales for
  // the same query.
  const std::vector<const Json*> matching = salesMatching(c, r);
  Paisa gross = 0, discounts = 0, net = 0, cost = 0;
  std::map<std::string, std::pair<int, Paisa>> byDay, byHour, byTender, byRegister;
  std::map<std::string, std::pair<std::string, std::pair<std::int64_t, Paisa>>> byProduct;
  std::map<std::string, std::string> registerNames;
  for (const Json* sale : matching) {
    gross += moneyAt(*sale, "subtotal");
    discounts += moneyAt(*sale, "discountTotal");
    const Paisa total = moneyAt(*sale, "grandTotal");
    net += total;
    // Moved to the shop's clock before the day and the hour are read: 19:30 UTC falls into hour 01
    // of the next day.
    const QDateTime placed = parseIso(counterText(*sale, "placedAt")).toUTC().addSecs(6 * 3600);
    auto add = [total](std::pair<int, Paisa>& bucket) {
      ++bucket.first;
      bucket.second += total;
    };
    // The keys are ISO dates, and two-digit hours below, so the text order of the maps is also the
    // order in time.
    add(byDay[placed.date().toString(Qt::ISODate).toStdString()]);
    add(byHour[placed.toString(QStringLiteral("HH")).toStdString()]);
    add(byRegister[counterText(*sale, "registerId")]);
    registerNames[counterText(*sale, "registerId")] = counterText(*sale, "registerName");
    // Sums the tender rows and not the sale's total, since a split sale belongs partly to each
    // tender.
    for (const Json& t : (*sale)["tenders"]) {
      auto& bucket = byTender[counterText(t, "tender")];
      ++bucket.first;
      bucket.second += moneyAt(t, "amount");
    }
    // Grouped by variant. The revenue is the line's total after its own discount; a discount on
    // the whole bill is not spread over the products.
    for (const Json& line : (*sale)["items"]) {
      auto& product = byProduct[counterText(line, "variantId")];
      product.first = counterText(line, "name");
      product.second.first += line.value("quantity", std::int64_t(0));
      product.second.second += moneyAt(line, "lineTotal");
      // The cost price is the one the item has now, not one kept with the sale. An item without a
      // cost price adds nothing to the cost.
      for (const DemoItem& item : c.items)
        if (item.variantId == counterText(line, "variantId") && item.costPrice)
          cost += *item.costPrice * line.value("quantity", std::int64_t(0));
    }
  }
  // Turns buckets into the list the client reads. Only registers come with labels; days, hours and
  // tenders show their key as the label.
  const auto points = [](const std::map<std::string, std::pair<int, Paisa>>& buckets,
                         const std::map<std::string, std::string>& labels = {}) {
    Json list = Json::array();
    for (const auto& [key, bucket] : buckets) {
      const auto label = labels.find(key);
      list.push_back({{"key", key},
                      {"label", label != labels.end() ? label->second : key},
                      {"count", bucket.first},
                      {"amount", moneyText(bucket.second)}});
    }
    return list;
  };
  // A map stays ordered by its key, here the variant id, so the entries are copied into a vector
  // that can be sorted by revenue.
  std::vector<std::pair<std::string, std::pair<std::string, std::pair<std::int64_t, Paisa>>>> top(byProduct.begin(),
                                                                                                  byProduct.end());
  std::sort(top.begin(), top.end(),
            [](const auto& a, const auto& b) { return a.second.second.second > b.second.second.second; });
  Json topProducts = Json::array();
  // At most five products, and fewer when fewer were sold.
  for (size_t i = 0; i < top.size() && i < 5; ++i) {
    topProducts.push_back({{"name", top[i].second.first},
                           {"units", top[i].second.second.first},
                           {"revenue", moneyText(top[i].second.second.second)}});
  }
  // All sales belong to the one demo user, so this is a single row with the whole total, or an
  // empty list when no sale matched.
  Json cashier = Json::array();
  if (!matching.empty())
    cashier.push_back(
        {{"key", "demo-user"}, {"label", "Demo Owner"}, {"count", matching.size()}, {"amount", moneyText(net)}});
  return {{"orders", matching.size()},
          {"gross", moneyText(gross)},
          {"discounts", moneyText(discounts)},
          {"refunded", "0.00"},
          {"tax", "0.00"},
          {"net", moneyText(net)},
          {"uncostedLines", 0},
          {"expenses", "0.00"},
          {"byDay", points(byDay)},
          {"byHour", points(byHour)},
          {"byCashier", cashier},
          {"byTender", points(byTender)},
          {"expensesByCategory", Json::array()},
          {"byRegister", points(byRegister, registerNames)},
          {"byCategory", Json::array()},
          {"topProducts", topProducts},
          {"currency", kCurrency},
          {"grossProfit", moneyText(net - cost)},
          {"netProfit", moneyText(net - cost)}};
}

// The back office's dashboard over the counter's sales of the last `days` shop days.
Json homeJson(const DemoCounter& c, int days) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDate today = shopDay(now);
  // Today counts as one of the days: for 7 the period starts at the shop's midnight six days ago
  // and runs up to now.
  const QDateTime from(today.addDays(1 - days), QTime(0, 0), Qt::OffsetFromUTC, 6 * 3600);
  // A period of the same number of days right before this one, for the comparison figures.
  const QDateTime previousFrom = from.addDays(-days);
  Paisa revenue = 0, previousRevenue = 0;
  int orders = 0, previousOrders = 0;
  std::map<QDate, std::pair<int, Paisa>> byDay;
  std::map<std::string, std::pair<std::string, std::pair<std::int64_t, Paisa>>> products;
  for (const DemoSale& sale : c.sales) {
    const QDateTime placed = parseIso(counterText(sale.detail, "placedAt"));
    const Paisa total = moneyAt(sale.detail, "grandTotal");
    if (placed >= previousFrom && placed < from) {
      ++previousOrders;
      previousRevenue += total;
    }
    // Sales before the period are done with by now, and a sale dated later than now is left out.
    if (placed < from || placed > now) continue;
    ++orders;
    revenue += total;
    auto& day = byDay[shopDay(placed)];
    ++day.first;
    day.second += total;
    for (const Json& line : sale.detail["items"]) {
      auto& p = products[counterText(line, "variantId")];
      p.first = counterText(line, "name");
      p.second.first += line.value("quantity", std::int64_t(0));
      p.second.second += moneyAt(line, "lineTotal");
    }
  }
  Json series = Json::array();
  // One point for each day from the oldest to today, with zeros for days without sales, so the
  // series has exactly as many points as days asked for.
  for (int d = days - 1; d >= 0; --d) {
    const QDate date = today.addDays(-d);
    const auto it = byDay.find(date);
    series.push_back({{"date", isoOf(QDateTime(date, QTime(0, 0), Qt::OffsetFromUTC, 6 * 3600))},
                      {"count", it != byDay.end() ? it->second.first : 0},
                      {"revenue", moneyText(it != byDay.end() ? it->second.second : 0)}});
  }
  std::vector<std::pair<std::string, std::pair<std::string, std::pair<std::int64_t, Paisa>>>> top(products.begin(),
                                                                                                  products.end());
  std::sort(top.begin(), top.end(),
            [](const auto& a, const auto& b) { return a.second.second.second > b.second.second.second; });
  Json topProducts = Json::array();
  for (size_t i = 0; i < top.size() && i < 5; ++i) {
    topProducts.push_back({{"name", top[i].second.first},
                           {"units", top[i].second.second.first},
                           {"revenue", moneyText(top[i].second.second.second)}});
  }
  // Zero in stock counts as out and 1 to 5 as low, so an item is in one group at most. Untracked
  // items are in neither.
  int low = 0, out = 0;
  for (const DemoItem& item : c.items) {
    if (!item.tracked) continue;
    if (item.stock == 0)
      ++out;
    else if (item.stock <= 5)
      ++low;
  }
  // The average is divided only when there are orders; without any it is zero. The division is in
  // whole paisa and drops the rest.
  return {{"period", {{"from", isoOf(from)}, {"to", isoOf(now)}, {"days", days}}},
          {"currency", kCurrency},
          {"attention", {{"pendingOrders", 0}, {"lowStock", low}, {"outOfStock", out}, {"unreadNotifications", 3}}},
          {"kpis",
           {{"revenue", {{"value", moneyText(revenue)}, {"previous", moneyText(previousRevenue)}}},
            {"orders", {{"value", orders}, {"previous", previousOrders}}},
            {"averageOrder", {{"value", moneyText(orders > 0 ? revenue / orders : 0)}}},
            {"moneyIn", {{"value", moneyText(revenue)}}}}},
          {"series", series},
          {"byStatus", Json::array()},
          {"topProducts", topProducts},
          {"recentOrders", Json::array()},
          {"unavailable", Json::array()}};
}

// ---- catalogue queries ----

bool inCategory(const DemoShop& shop, const std::string& itemCategory, const std::string& wanted) {
  // Climbs from the item's own category towards the top, so asking for a parent also finds the
  // items of its sub-categories. An unknown category has no parent and ends the walk.
  std::string at = itemCategory;
  // The tree is a few levels deep; a loop in it could not hold the walk.
  for (int depth = 0; depth < 8 && !at.empty(); ++depth) {
    if (at == wanted) return true;
    std::string parent;
    for (const DemoCategory& cat : shop.catalogue().categories)
      if (cat.id == at) parent = cat.parentId.value_or("");
    at = parent;
  }
  return false;
}

bool itemMatches(const DemoItem& item, const std::vector<QString>& words) {
  // The words may be found in different fields and in any order, but each of them must be found.
  // No words at all match every item. The words must already be case folded, as wordsOf returns
  // them.
  const QString hay = (qs(item.name) + u' ' + qs(item.label.value_or("")) + u' ' + qs(item.sku) + u' ' +
                       qs(item.barcode.value_or("")) + u' ' + qs(item.brand.value_or("")))
                          .toCaseFolded();
  for (const QString& word : words)
    if (!hay.contains(word)) return false;
  return true;
}

// Repeated blanks give no empty words, and a blank search gives an empty list, which then matches
// everything.
std::vector<QString> wordsOf(const std::string& q) {
  std::vector<QString> out;
  for (const QString& w : qs(q).toCaseFolded().split(u' ', Qt::SkipEmptyParts)) out.push_back(w);
  return out;
}

}  // namespace

// ---- the shop's state ----

namespace {

// Copies the items and customers, so a sale in one shop does not touch the stock or the balances
// of the other. The registers are left to the caller.
DemoCounter makeCounter(const DemoCatalogue& catalogue, const char* tenant, const char* prefix) {
  DemoCounter c;
  c.tenant = tenant;
  c.prefix = prefix;
  c.items = catalogue.items;
  c.customers = catalogue.customers;
  return c;
}

// Two days of trade on the front counter, so that the sales screens and the report show
// something; each day's shift is closed again.
void seedHistory(DemoCounter& c) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // A fixed start, so the same items are picked at each run for the same catalogue. The unsigned
  // arithmetic wraps around by rule, and the shift below drops the low bits, which repeat quickly
  // in a generator of this kind.
  std::uint32_t pick = 7;
  // The older day goes first, so ids and order numbers rise with time.
  for (int daysAgo = 2; daysAgo >= 1; --daysAgo) {
    // 03:00 UTC is 9 in the morning at the shop.
    const QDateTime opened = QDateTime(shopDay(now).addDays(-daysAgo), QTime(3, 0), Qt::UTC);
    DemoSession s;
    s.id = c.prefix + "-shift-" + std::to_string(c.nextSession++);
    s.registerId = c.registers.front().id;
    s.openingFloat = 200000;
    s.openedAt = isoOf(opened);
    c.sessions.push_back(s);
    // recordSale refuses a register without an open shift, so the link has to be set before the
    // first sale and is cleared again at the end of the day.
    c.registers.front().sessionId = s.id;
    const int count = daysAgo == 2 ? 6 : 9;
    for (int n = 0; n < count; ++n) {
      Json lines = Json::array();
      Paisa total = 0;
      // One to three lines by turns, with quantities 1, 2 and 3: the third sale tries for three
      // lines and the fourth is back to one.
      for (int l = 0; l < 1 + n % 3; ++l) {
        pick = pick * 1103515245u + 12345u;
        const DemoItem& item = c.items[(pick >> 8) % c.items.size()];
        // An item sold by serial would need one named, and these bills name none. A bill left
        // without lines is skipped further down.
        if (item.trackSerials) continue;
        lines.push_back({{"variantId", item.variantId}, {"quantity", 1 + l}});
        // Must match what priceBill will reckon, since the tender below is made from it: list
        // price times quantity, without a discount.
        total += item.price * (1 + l);
      }
      if (lines.empty()) continue;
      // Every fourth sale is paid exactly by bKash. Cash is rounded up to the next hundred: 37000
      // paisa gives (37000 + 9999) / 10000 * 10000 = 40000, so 400 is handed over for 370 and 30
      // comes back.
      Json tender = n % 4 == 3 ? Json{{"tender", "BKASH"}, {"amount", double(total) / 100}}
                               : Json{{"tender", "CASH"}, {"amount", double((total + 9999) / 10000 * 10000) / 100}};
      Json body = {{"registerId", s.registerId}, {"lines", lines}, {"tenders", Json::array({tender})}};
      // The fifth sale of each day goes to the second customer, so the catalogue needs at least
      // two.
      if (n == 4) body["customerId"] = c.customers[1].id;
      // The "seed-" key is what DemoShop::sales leaves out by. The sales start half an hour after
      // opening and follow every 40 minutes, so the ninth falls 5 hours and 50 minutes into the
      // shift.
      recordSale(c, body, "seed-" + s.id + "-" + std::to_string(n), isoOf(opened.addSecs(1800 + n * 2400)));
    }
    DemoSession& stored = c.sessions.back();
    // Taken after the day's sales are in, so the counted cash below fits them: exact on the first
    // day and 5000 paisa, or 50 taka, short on the second, as its note says.
    const Paisa expected = figuresOf(c, stored).expected(stored.openingFloat);
    stored.open = false;
    stored.counted = expected - (daysAgo == 1 ? 5000 : 0);
    // Thirteen hours after opening is 10 in the evening at the shop.
    stored.closedAt = isoOf(opened.addSecs(13 * 3600));
    if (daysAgo == 1) stored.note = "৫০ টাকা কম — short by 50";
    c.registers.front().sessionId.reset();
  }
}

}  // namespace

// The catalogue is made first and both counters are copied from it. Later sales change the
// counters' copies, while catalogue_ goes on serving the category tree.
DemoShop::DemoShop() : catalogue_(makeCatalogue()) {
  auto corner = std::make_unique<DemoCounter>(makeCounter(catalogue_, kDemoShop, "demo-1"));
  corner->name = "Corner Store";
  corner->slug = "corner-store";
  corner->phone = "01700000001";
  corner->address = "12 Lake Road, Dhanmondi, Dhaka";
  corner->registers = {{"demo-reg-1", "Front counter", true, std::nullopt},
                       {"demo-reg-2", "পেছনের কাউন্টার", true, std::nullopt}};
  // Two registers are written out above, so the next one made gets number 3.
  corner->nextRegister = 3;
  // Needs the registers in place, because it sells on the first of them. The second shop gets no
  // history and opens without sales.
  seedHistory(*corner);
  counters_.push_back(std::move(corner));

  auto stall = std::make_unique<DemoCounter>(makeCounter(catalogue_, kDemoNewShop, "demo-2"));
  stall->name = "Market Stall";
  stall->slug = "market-stall";
  stall->phone = "01700000002";
  stall->address = "Stall 4, New Market, Dhaka";
  stall->registers = {{"demo-reg-21", "Stall till", true, std::nullopt}};
  stall->nextRegister = 2;
  counters_.push_back(std::move(stall));
}

// Defined here, where DemoCounter is a complete type: destroying the owned counters needs its
// definition.
DemoShop::~DemoShop() = default;

// False for an unknown shop and for an unknown register as well as for one without a shift.
bool DemoShop::registerOpen(const std::string& tenant, const std::string& registerId) {
  std::lock_guard lock(mutex_);
  const DemoCounter* c = counter(tenant);
  if (!c) return false;
  const DemoRegister* r = registerOf(*c, registerId);
  return r != nullptr && r->sessionId.has_value();
}

// Takes no lock of its own; the callers hold mutex_ already. Null for a tenant without a counter.
DemoCounter* DemoShop::counter(const std::string& tenant) {
  for (auto& c : counters_)
    if (c->tenant == tenant) return c.get();
  return nullptr;
}

// Returns copies made under the lock, so the caller can read them while the service goes on
// selling.
std::vector<DemoShop::RecordedSale> DemoShop::sales(const std::string& tenant) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedSale> out;
  for (const auto& c : counters_) {
    if (c->tenant != tenant) continue;
    for (const DemoSale& s : c->sales) {
      // Leaves out the history made at the start, so the result holds only sales that came in
      // through the service.
      if (s.key.rfind("seed-", 0) == 0) continue;
      out.push_back({s.id, counterText(s.detail, "orderNumber"), s.key, counterText(s.detail, "registerId"),
                     moneyAt(s.detail, "grandTotal"), moneyAt(s.result, "change"), s.requests});
    }
  }
  return out;
}

void DemoShop::addCounterItems(const std::string& tenant, std::vector<DemoItem> items) {
  std::lock_guard lock(mutex_);
  // An unknown tenant changes nothing. The items go to this counter alone, not to the catalogue or
  // the other shop.
  if (DemoCounter* c = counter(tenant))
    c->items.insert(c->items.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

size_t DemoShop::refusedSales() const {
  std::lock_guard lock(mutex_);
  // Counts what sell turned away: a missing key, an unreadable body, or a sale that recordSale
  // refused. A repeated key is not among them.
  return refused_;
}

// ---- the routes ----

// Routes made while answering (a new shift, sale or register) are added once the shop's lock
// is released.
struct Later {
  // Ids and not pointers, since the records can move in their vectors before the routes are made.
  std::vector<std::string> sessions;
  std::vector<std::string> sales;
  std::vector<std::string> registers;
  std::vector<std::string> customers;
};

// Each handler is wrapped by add, which finds the shop, locks it and calls the handler; writes
// that may be retried are also wrapped by keyed. The route functions each set up the paths of one
// record, and script sets up the fixed paths and then the records that exist already.
struct DemoRoutes {
  using Handler = std::function<FakeAnswer(DemoShop&, DemoCounter&, const FakeRequest&, Later&)>;

  static void add(FakeService& service, const std::shared_ptr<DemoShop>& shop, const std::string& method,
                  const std::string& path, Handler handler) {
    FakeService* at = &service;
    // The service holds the shop; the shop never holds a service.
    service.on(method, path, [at, held = shop, handler = std::move(handler)](const FakeRequest& r) {
      Later later;
      FakeAnswer answer;
      {
        std::lock_guard lock(held->mutex_);
        // The tenant header picks the counter. Both shops use the same paths, so an id of the
        // other shop is simply not found in this one. Without the header no counter matches and
        // the answer is 403.
        DemoCounter* c = held->counter(r.header("x-tenant-id").value_or(""));
        answer = c ? handler(*held, *c, r, later) : refused(403, "FORBIDDEN", "This shop has no counter for you.");
      }
      // Done before the answer goes back, so a client that reads a new id from it can call that
      // record's routes at once.
      for (const auto& id : later.sessions) routeSession(*at, held, id);
      for (const auto& id : later.sales) routeSale(*at, held, id);
      for (const auto& id : later.registers) routeRegister(*at, held, id);
      for (const auto& id : later.customers) routeCustomer(*at, held, id);
      return answer;
    });
  }

  // A keyed write: the first answer of a key is kept and given again to its retries of the same
  // body; another body under a known key is refused as a reused key. Refusals are not kept, so
  // that a write refused for a reason since mended can go through.
  static Handler keyed(const std::string& route, Handler write) {
    // Runs under the lock that add holds, so two requests with one key cannot both reach the
    // write: the second finds the first one's answer. Without a key the write simply runs each
    // time.
    return [route, write = std::move(write)](DemoShop& shop, DemoCounter& c, const FakeRequest& r, Later& later) {
      const std::optional<std::string> key = r.header("idempotency-key");
      if (key && !key->empty()) {
        const auto it = c.answers.find(route + ' ' + *key);
        // The bodies are compared as text, so the same JSON with other spacing or key order counts
        // as another request.
        if (it != c.answers.end() && it->second.body != r.body)
          return FakeAnswer::json(
              Json{{"code", "IDEMPOTENCY_KEY_REUSED"}, {"message", "This key was used for another request."}}, 422);
        if (it != c.answers.end()) return FakeAnswer::json(it->second.answer, it->second.status);
      }
      FakeAnswer answer = write(shop, c, r, later);
      if (key && !key->empty() && answer.status / 100 == 2 && answer.mode == FakeAnswer::Mode::reply) {
        // An empty body, as the no-sale route gives, is kept as JSON null, because an empty text
        // is not valid JSON.
        c.answers[route + ' ' + *key] = {answer.status, Json::parse(answer.body.empty() ? "null" : answer.body),
                                         r.body};
      }
      return answer;
    };
  }

  static void routeRegister(FakeService& service, const std::shared_ptr<DemoShop>& shop, const std::string& id) {
    const std::string base = "/api/v1/app/pos/registers/" + id;
    add(service, shop, "POST", base + "/open",
        keyed("open", [id](DemoShop&, DemoCounter& c, const FakeRequest& r, Later& later) {
          // Looked up by id at each request, because adding a register can move the others.
          DemoRegister* reg = registerOf(c, id);
          if (!reg) return refused(404, "NOT_FOUND", "No such register.");
          if (!reg->active) return refused(409, "REGISTER_OFF", "This register is switched off.");
          if (reg->sessionId) return refused(409, "SHIFT_ALREADY_OPEN", "A shift is already open on this register.");
          const Json body = counterBody(r);
          const std::optional<Paisa> opening = paisaAt(body, "openingFloat");
          // The amount must be sent, but zero is allowed for a drawer that starts empty.
          if (!opening || *opening < 0) return refused(422, "INVALID_FLOAT", "The opening cash is not a valid amount.");
          DemoSession s;
          s.id = c.prefix + "-shift-" + std::to_string(c.nextSession++);
          s.registerId = id;
          s.openingFloat = *opening;
          s.openedAt = nowIso();
          s.note = optionalText(body, "note");
          c.sessions.push_back(s);
          // The shift and its register are linked both ways: the register points to its open
          // shift, and the shift keeps its register's id for good. Selling and closing rely on
          // both.
          reg->sessionId = s.id;
          // The new shift's own routes can be added only after the lock is released.
          later.sessions.push_back(s.id);
          return FakeAnswer::json(detailJson(c, c.sessions.back()), 201);
        }));
    add(service, shop, "POST", base + "/no-sale",
        keyed("no-sale", [id](DemoShop&, DemoCounter& c, const FakeRequest&, Later&) {
          // Only checks that the register exists. Opening the drawer without a sale leaves no
          // record in the shift.
          if (!registerOf(c, id)) return refused(404, "NOT_FOUND", "No such register.");
          return FakeAnswer::empty(204);
        }));
    add(service, shop, "PATCH", base, [id](DemoShop&, DemoCounter& c, const FakeRequest& r, Later&) {
      DemoRegister* reg = registerOf(c, id);
      if (!reg) return refused(404, "NOT_FOUND", "No such register.");
      const Json body = counterBody(r);
      if (const auto name = optionalText(body, "name"); name && !name->empty()) reg->name = *name;
      if (const auto active = body.find("isActive"); active != body.end() && active->is_boolean()) {
        // Blocked because recordSale refuses a register that is off, which would leave an open
        // shift that cannot sell.
        if (!active->get<bool>() && reg->sessionId)
          return refused(409, "SHIFT_OPEN", "Close the open shift before switching the register off.");
        reg->active = active->get<bool>();
      }
      return FakeAnswer::json(registerJson(c, *reg));
    });
  }

  static void routeSession(FakeService& service, const std::shared_ptr<DemoShop>& shop, const std::string& id) {
    const std::string base = "/api/v1/app/pos/sessions/" + id;
    // Works for closed shifts too, since they stay in the list.
    add(service, shop, "GET", base, [id](DemoShop&, DemoCounter& c, const FakeRequest&, Later&) {
      const DemoSession* s = sessionOf(c, id);
      return s ? FakeAnswer::json(detailJson(c, *s)) : refused(404, "NOT_FOUND", "No such shift.");
    });
    add(service, shop, "POST", base + "/cash",
        keyed("cash", [id](DemoShop&, DemoCounter& c, const FakeRequest& r, Later&) {
          DemoSession* s = sessionOf(c, id);
          if (!s) return refused(404, "NOT_FOUND", "No such shift.");
          if (!s->open) return refused(409, "SHIFT_CLOSED", "This shift is closed.");
          const Json body = counterBody(r);
          const std::string type = counterText(body, "type");
          const std::optional<Paisa> amount = paisaAt(body, "amount");
          // These are the three types that figuresOf adds up. Another type would show in the list
          // of movements without changing the expected cash.
          if (type != "PAY_IN" && type != "PAY_OUT" && type != "DROP")
            return refused(422, "INVALID_TYPE", "Pay in, pay out or drop.");
          // The direction comes from the type, so the amount itself has to be above zero.
          if (!amount || *amount <= 0) return refused(422, "INVALID_AMOUNT", "The amount must be above zero.");
          s->movements.push_back({{"id", c.prefix + "-move-" + std::to_string(c.nextMovement++)},
                                  {"type", type},
                                  {"amount", moneyText(*amount)},
                                  {"by", kCashier},
                                  {"createdAt", nowIso()},
                                  {"reason", counterText(body, "reason")}});
          return FakeAnswer::json(detailJson(c, *s), 201);
        }));
    add(service, shop, "POST", base + "/close",
        keyed("close", [id](DemoShop&, DemoCounter& c, const FakeRequest& r, Later&) {
          DemoSession* s = sessionOf(c, id);
          if (!s) return refused(404, "NOT_FOUND", "No such shift.");
          if (!s->open) return refused(409, "SHIFT_CLOSED", "This shift is closed already.");
          const Json body = counterBody(r);
          const std::optional<Paisa> counted = paisaAt(body, "countedCash");
          // Zero is allowed, as the drawer may really be empty; a missing amount is not.
          if (!counted || *counted < 0)
            return refused(422, "INVALID_AMOUNT", "The counted cash is not a valid amount.");
          s->open = false;
          s->counted = *counted;
          s->closedAt = nowIso();
          // A note sent at closing replaces the one from opening; without one, the earlier note
          // stays.
          if (const auto note = optionalText(body, "note")) s->note = note;
          // Frees the register, so that the next shift can be opened on it. Without this the open
          // route would go on answering that a shift is open.
          if (DemoRegister* reg = registerOf(c, s->registerId)) reg->sessionId.reset();
          return FakeAnswer::json(detailJson(c, *s), 201);
        }));
  }

  static void routeCustomer(FakeService& service, const std::shared_ptr<DemoShop>& shop, const std::string& id) {
    add(service, shop, "GET", "/api/v1/app/pos/dues/" + id,
        [id](DemoShop&, DemoCounter& c, const FakeRequest&, Later&) {
          // The two shops can share a customer id, so the customer is looked up in the counter of
          // the request, which has its own balance and sales.
          const DemoCustomer* customer = customerOf(c, id);
          if (!customer) return refused(404, "NOT_FOUND", "No such customer.");
          Paisa fromSales = 0;
          Json openSales = Json::array();
          Json charges = Json::array();
          for (const DemoSale& sale : c.sales) {
            // Only this customer's sales with something left on due. Each of them gives one open
            // sale and one charge of the same amount.
            if (counterText(sale.detail, "customerId") != id || moneyAt(sale.detail, "amountDue") <= 0) continue;
            const Paisa due = moneyAt(sale.detail, "amountDue");
            fromSales += due;
            openSales.push_back({{"orderId", sale.id},
                                 {"orderNumber", counterText(sale.detail, "orderNumber")},
                                 {"placedAt", counterText(sale.detail, "placedAt")},
                                 {"due", moneyText(due)}});
            charges.push_back({{"id", sale.id + "-due"},
                               {"type", "CHARGE"},
                               {"amount", moneyText(due)},
                               {"by", kCashier},
                               {"createdAt", counterText(sale.detail, "placedAt")},
                               {"orderId", sale.id}});
          }
          // Newest first; the balance after each entry counts back from today's.
          Json data = Json::array();
          // The charges were gathered oldest first and are walked backwards. With a balance of 700
          // and dues of 200 and then 100, the 100 shows 700 after it and the 200 shows 600.
          Paisa balance = customer->dueBalance;
          for (auto it = charges.rbegin(); it != charges.rend(); ++it) {
            Json entry = *it;
            entry["balanceAfter"] = moneyText(balance);
            balance -= moneyAt(entry, "amount");
            data.push_back(entry);
          }
          // What the sales do not explain was owed before the demo opened. In the same example 700
          // less 300 leaves 400, which goes last as the oldest entry.
          if (customer->dueBalance - fromSales > 0) {
            data.push_back({{"id", id + "-opening"},
                            {"type", "ADJUST"},
                            {"amount", moneyText(customer->dueBalance - fromSales)},
                            {"balanceAfter", moneyText(customer->dueBalance - fromSales)},
                            {"by", kCashier},
                            {"createdAt", "2026-11-01T04:00:00.000Z"},
                            {"note", "Carried over from the old ledger book"}});
          }
          // Everything goes on one page, so the limit grows with the number of entries and is at
          // least 20.
          return FakeAnswer::json({{"customer", dueCustomerJson(*customer)},
                                   {"data", data},
                                   {"openSales", openSales},
                                   {"total", data.size()},
                                   {"page", 1},
                                   {"limit", std::max<size_t>(20, data.size())}});
        });
  }

  static void routeSale(FakeService& service, const std::shared_ptr<DemoShop>& shop, const std::string& id) {
    const std::string base = "/api/v1/app/pos/sales/" + id;
    add(service, shop, "GET", base, [id](DemoShop&, DemoCounter& c, const FakeRequest&, Later&) {
      // The handler keeps only the id; the stored detail is sent as it was written at the sale.
      const DemoSale* s = saleOf(c, id);
      return s ? FakeAnswer::json(s->detail) : refused(404, "NOT_FOUND", "No such sale.");
    });
    add(service, shop, "GET", base + "/receipt", [id](DemoShop&, DemoCounter& c, const FakeRequest&, Later&) {
      const DemoSale* s = saleOf(c, id);
      if (!s) return refused(404, "NOT_FOUND", "No such sale.");
      // One answer holds all that a receipt needs. The store block is read now, so it shows the
      // shop's present name and address, while the sale is as it was recorded.
      return FakeAnswer::json({{"store", {{"name", c.name}, {"phone", c.phone}, {"address", c.address}}},
                               {"settings", settingsJson()},
                               {"sale", s->detail},
                               {"invoice", invoiceJson(c)}});
    });
  }

  // Not wrapped by keyed, because the sale itself stores its key and result. Here a known key
  // gives the first result again without a look at the body, and the repeat is counted.
  static FakeAnswer sell(DemoShop& shop, DemoCounter& c, const FakeRequest& r, Later& later) {
    const std::optional<std::string> key = r.header("idempotency-key");
    if (!key || key->empty()) {
      ++shop.refused_;
      return refused(400, "IDEMPOTENCY_KEY_REQUIRED", "An idempotency key is required.");
    }
    // Comes before the body is read, so a retry never reaches recordSale and cannot sell the same
    // goods twice. A refused sale is not in this list, so its key can be tried again.
    for (DemoSale& s : c.sales) {
      if (s.key != *key) continue;
      ++s.requests;
      return FakeAnswer::json(s.result, 201);
    }
    const Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object()) {
      ++shop.refused_;
      return refused(400, "INVALID_BODY", "The sale could not be read.");
    }
    // recordSale may add a customer at the end of the list. Comparing the sizes before and after
    // finds that customer, who then gets a dues route like the others.
    const size_t customersBefore = c.customers.size();
    SaleOutcome out = recordSale(c, body, *key);
    for (size_t i = customersBefore; i < c.customers.size(); ++i) later.customers.push_back(c.customers[i].id);
    if (!out.sale) {
      ++shop.refused_;
      return refused(out.status, out.code.c_str(), out.message);
    }
    // Gives the new sale its detail and receipt routes once the lock is free.
    later.sales.push_back(out.sale->id);
    return FakeAnswer::json(out.sale->result, 201);
  }

  // Adds the fixed paths first and then the paths of the records that exist at this moment.
  // Records made later get theirs through Later.
  static void script(FakeService& service, const std::shared_ptr<DemoShop>& shop) {
    const std::string pos = "/api/v1/app/pos";
    add(service, shop, "GET", "/api/v1/app/store", [](DemoShop&, DemoCounter& c, const FakeRequest&, Later&) {
      return FakeAnswer::json({{"logoDisplay", "LOGO_AND_NAME"},
                               {"logoSize", "MEDIUM"},
                               {"id", c.prefix + "store"},
                               {"tenantId", c.tenant},
                               {"name", c.name},
                               {"slug", c.slug},
                               {"status", "ACTIVE"},
                               {"currency", kCurrency},
                               {"timezone", "Asia/Dhaka"},
                               {"locale", "bn"},
                               {"supportedLocales", {"bn", "en"}},
                               {"createdAt", "2025-01-01T00:00:00.000Z"},
                               {"contactPhone", c.phone}});
    });
    add(service, shop, "GET", "/api/v1/app/home", [](DemoShop&, DemoCounter& c, const FakeRequest& r, Later&) {
      // Seven days unless asked otherwise, and held between 1 and 366, since homeJson makes one
      // point for each day.
      return FakeAnswer::json(homeJson(c, std::clamp(queryInt(r, "days", 7), 1, 366)));
    });
    add(service, shop, "GET", pos + "/settings",
        [](DemoShop&, DemoCounter&, const FakeRequest&, Later&) { return FakeAnswer::json(settingsJson()); });
    add(service, shop, "GET", "/api/v1/app/inventory/locations",
        [](DemoShop&, DemoCounter&, const FakeRequest&, Later&) {
          return FakeAnswer::json(Json::array({{{"id", kLocationId},
                                                {"name", kLocationName},
                                                {"code", "MAIN"},
                                                {"isDefault", true},
                                                {"isActive", true},
                                                {"fulfillsOnlineOrders", true},
                                                {"variantCount", 0}}}));
        });

    // Registers and shifts.
    add(service, shop, "GET", pos + "/registers",
        [](DemoShop&, DemoCounter& c, const FakeRequest&, Later&) { return FakeAnswer::json(registersJson(c)); });
    add(service, shop, "POST", pos + "/registers",
        keyed("register", [](DemoShop&, DemoCounter& c, const FakeRequest& r, Later& later) {
          const Json body = counterBody(r);
          const std::string name = counterText(body, "name");
          // Checked before a number is drawn, so a refused name does not use one up.
          if (name.empty()) return refused(422, "NAME_REQUIRED", "A register needs a name.");
          DemoRegister reg{c.prefix + "-reg-" + std::to_string(c.nextRegister++), name, true, std::nullopt};
          c.registers.push_back(reg);
          later.registers.push_back(reg.id);
          return FakeAnswer::json(registerJson(c, reg), 201);
        }));
    add(service, shop, "GET", pos + "/sessions", [](DemoShop&, DemoCounter& c, const FakeRequest& r, Later&) {
      const int page = std::max(1, queryInt(r, "page", 1));
      const int limit = std::clamp(queryInt(r, "limit", 20), 1, 100);
      Json data = Json::array();
      int index = 0;
      // Newest first, as shifts are added at the end. The index counts every shift, so page 2 with
      // a limit of 20 shows the shifts 20 to 39, counted from zero.
      for (auto it = c.sessions.rbegin(); it != c.sessions.rend(); ++it, ++index)
        if (index >= (page - 1) * limit && index < page * limit) data.push_back(summaryJson(c, *it));
      return FakeAnswer::json({{"data", data}, {"total", c.sessions.size()}, {"page", page}, {"limit", limit}});
    });

    // The catalogue.
    add(service, shop, "GET", pos + "/catalog", [](DemoShop&, DemoCounter& c, const FakeRequest&, Later&) {
      Json list = Json::array();
      for (const DemoItem& item : c.items) list.push_back(itemJson(item));
      return FakeAnswer::json(list);
    });
    add(service, shop, "GET", pos + "/products", [](DemoShop& s, DemoCounter& c, const FakeRequest& r, Later&) {
      const int limit = std::clamp(queryInt(r, "limit", 60), 1, 200);
      const std::vector<QString> words = wordsOf(queryValue(r, "q").value_or(""));
      const std::optional<std::string> category = queryValue(r, "categoryId");
      const std::optional<std::string> brand = queryValue(r, "brand");
      // Only the exact text "true" switches this on; a missing value or any other text leaves it
      // off.
      const bool unbranded = queryValue(r, "unbranded") == std::optional<std::string>("true");
      Json list = Json::array();
      for (const DemoItem& item : c.items) {
        // The limit counts matches and not items looked at, so the search goes on through the list
        // until enough have been found.
        if (int(list.size()) >= limit) break;
        if (category && !category->empty() && !inCategory(s, item.categoryId, *category)) continue;
        // An item without a brand never equals a brand that was asked for, so it drops out here.
        if (brand && item.brand != brand) continue;
        if (unbranded && item.brand) continue;
        if (!itemMatches(item, words)) continue;
        list.push_back(itemJson(item));
      }
      return FakeAnswer::json(list);
    });
    add(service, shop, "GET", pos + "/lookup", [](DemoShop&, DemoCounter& c, const FakeRequest& r, Later&) {
      // Blanks around the code are cut off. A code that is empty after that goes straight to the
      // 404.
      const std::string code = qs(queryValue(r, "code").value_or("")).trimmed().toStdString();
      if (!code.empty()) {
        // Each kind of code gets its own pass over all items, so a barcode on the last item still
        // beats an SKU on the first. SKUs match in any case; barcodes and serials must match
        // exactly. A serial found is named in the answer.
        for (const DemoItem& item : c.items)
          if (item.barcode == code) return FakeAnswer::json(itemJson(item));
        for (const DemoItem& item : c.items)
          if (lower(item.sku) == lower(code)) return FakeAnswer::json(itemJson(item));
        for (const DemoItem& item : c.items)
          for (const std::string& serial : item.serials)
            if (serial == code) return FakeAnswer::json(itemJson(item, serial));
      }
      return refused(404, "NOT_FOUND", "No product has the code " + code + ".");
    });
    add(service, shop, "GET", pos + "/categories", [](DemoShop& s, DemoCounter&, const FakeRequest&, Later&) {
      Json list = Json::array();
      // Read from the shared catalogue, so both shops get the same categories. Changes made on the
      // categories screen live in a separate state and do not show here.
      for (const DemoCategory& cat : s.catalogue().categories) {
        Json j = {{"id", cat.id}, {"name", cat.name}};
        if (cat.parentId) j["parentId"] = *cat.parentId;
        list.push_back(j);
      }
      return FakeAnswer::json(list);
    });
    add(service, shop, "GET", pos + "/brands", [](DemoShop& s, DemoCounter& c, const FakeRequest& r, Later&) {
      const std::string category = queryValue(r, "categoryId").value_or("");
      // Sets of product ids, so several variants of one product count once under their brand.
      std::map<std::string, std::set<std::string>> products;
      std::set<std::string> unbranded;
      for (const DemoItem& item : c.items) {
        if (!category.empty() && !inCategory(s, item.categoryId, category)) continue;
        if (item.brand)
          products[*item.brand].insert(item.productId);
        else
          unbranded.insert(item.productId);
      }
      Json list = Json::array();
      for (const auto& [name, ids] : products)
        list.push_back({{"name", name}, {"count", ids.size()}, {"unbranded", false}});
      // Stands after the named brands, and only when there is such a product. Its flag tells it
      // apart from a brand that might really bear this name.
      if (!unbranded.empty()) list.push_back({{"name", "No brand"}, {"count", unbranded.size()}, {"unbranded", true}});
      return FakeAnswer::json(list);
    });
    add(service, shop, "GET", pos + "/serials", [](DemoShop&, DemoCounter& c, const FakeRequest& r, Later&) {
      Json list = Json::array();
      // An unknown variant gives an empty list and not an error.
      if (const DemoItem* item = itemOf(c, queryValue(r, "variantId").value_or(""))) {
        for (const std::string& serial : item->serials)
          list.push_back({{"serial", serial}, {"receivedAt", "2026-11-02T04:30:00.000Z"}});
      }
      return FakeAnswer::json(list);
    });
    add(service, shop, "POST", pos + "/quick-product",
        keyed("quick-product", [](DemoShop&, DemoCounter& c, const FakeRequest& r, Later&) {
          const Json body = counterBody(r);
          const std::string name = counterText(body, "name");
          const std::optional<Paisa> price = paisaAt(body, "price");
          if (name.empty() || !price || *price <= 0)
            return refused(422, "INVALID_PRODUCT", "A name and a price are needed.");
          DemoItem item;
          // One number goes into the variant, the product and the SKU, so the three can be matched
          // by eye.
          const std::string n = std::to_string(c.nextItem++);
          item.variantId = c.prefix + "-quick-var-" + n;
          item.productId = c.prefix + "-quick-prod-" + n;
          item.name = name;
          item.sku = "QCK-" + n;
          if (const auto barcode = optionalText(body, "barcode"); barcode && !barcode->empty()) item.barcode = barcode;
          item.categoryId = "cat-groceries";
          item.price = *price;
          item.costPrice = paisaAt(body, "costPrice");
          const auto quantity = body.find("quantity");
          // Without a whole-number quantity the new product starts with one piece, so it can be
          // sold at once.
          item.stock = quantity != body.end() && quantity->is_number_integer() ? quantity->get<std::int64_t>() : 1;
          // Added to this shop's own items only. Lookup, search and pricing read that list, so the
          // product needs no route of its own.
          c.items.push_back(item);
          return FakeAnswer::json(itemJson(item), 201);
        }));

    // Customers and dues.
    add(service, shop, "GET", pos + "/customers", [](DemoShop&, DemoCounter& c, const FakeRequest& r, Later&) {
      const std::vector<QString> words = wordsOf(queryValue(r, "q").value_or(""));
      Json list = Json::array();
      for (const DemoCustomer& customer : c.customers) {
        const QString hay =
            (qs(customer.name) + u' ' + qs(customer.phone) + u' ' + qs(customer.email.value_or(""))).toCaseFolded();
        bool all = true;
        // Each word must occur somewhere in the name, phone or email. An empty search lets
        // everyone through, up to the first 20.
        for (const QString& w : words) all = all && hay.contains(w);
        if (all && list.size() < 20) list.push_back(customerJson(customer));
      }
      return FakeAnswer::json(list);
    });
    add(service, shop, "GET", pos + "/dues", [](DemoShop&, DemoCounter& c, const FakeRequest& r, Later&) {
      const int page = std::max(1, queryInt(r, "page", 1));
      const int limit = std::clamp(queryInt(r, "limit", 20), 1, 100);
      const bool everyone = queryValue(r, "all") == std::optional<std::string>("true");
      const std::vector<QString> words = wordsOf(queryValue(r, "q").value_or(""));
      Json data = Json::array();
      Paisa outstanding = 0;
      int owing = 0, total = 0;
      for (const DemoCustomer& customer : c.customers) {
        // Summed before the filters, so the total owed and the number of people owing cover the
        // whole shop, whatever the search or page.
        if (customer.dueBalance > 0) {
          outstanding += customer.dueBalance;
          ++owing;
        }
        if (!everyone && customer.dueBalance <= 0) continue;
        const QString hay = (qs(customer.name) + u' ' + qs(customer.phone)).toCaseFolded();
        bool all = true;
        for (const QString& w : words) all = all && hay.contains(w);
        if (!all) continue;
        // Here total is still the index of this customer among the matches; it goes up only after
        // the test. At the end it is the number of matches on all pages.
        if (total >= (page - 1) * limit && total < page * limit) data.push_back(dueCustomerJson(customer));
        ++total;
      }
      return FakeAnswer::json({{"data", data},
                               {"total", total},
                               {"page", page},
                               {"limit", limit},
                               {"outstanding", moneyText(outstanding)},
                               {"customersOwing", owing}});
    });

    // Pricing and selling.
    add(service, shop, "POST", pos + "/quote", [](DemoShop&, DemoCounter& c, const FakeRequest& r, Later&) {
      std::string problem;
      // The same pricing that a sale goes through, so the quote fits the later bill as long as the
      // lines and prices stay the same. Nothing is stored.
      const std::optional<PricedBill> bill = priceBill(c, counterBody(r), problem);
      return bill ? FakeAnswer::json(quoteJson(*bill)) : refused(422, "INVALID_SALE", problem);
    });
    // Passed without keyed, as sell looks after its idempotency keys itself.
    add(service, shop, "POST", pos + "/sales", sell);
    // Quotations are saved by the quotations area; the demo starts without any.
    add(service, shop, "GET", pos + "/quotations", [](DemoShop&, DemoCounter&, const FakeRequest& r, Later&) {
      return FakeAnswer::json(
          {{"data", Json::array()}, {"total", 0}, {"page", std::max(1, queryInt(r, "page", 1))}, {"limit", 20}});
    });
    add(service, shop, "GET", pos + "/sales",
        [](DemoShop&, DemoCounter& c, const FakeRequest& r, Later&) { return FakeAnswer::json(salesPageJson(c, r)); });
    // The shop reports name a channel and read the shop floor's month; the counter's own
    // screens name none and read the sales rung up here.
    add(service, shop, "GET", pos + "/reports/sales", [](DemoShop&, DemoCounter& c, const FakeRequest& r, Later&) {
      // Looks only for the parameter's presence in the raw query; its value is left to the shop
      // floor's report.
      if (r.query.find("channel=") != std::string::npos) {
        return FakeAnswer::json(shopFloorSalesReport(r, shopFloorToday()));
      }
      return FakeAnswer::json(reportJson(c, r));
    });

    // What exists already: after a restart of the service too.
    std::vector<std::string> registers, sessions, sales, customers;
    {
      // The ids are gathered under the lock and the routes added after it is released, in the same
      // order of steps as in add.
      std::lock_guard lock(shop->mutex_);
      for (const auto& c : shop->counters_) {
        for (const auto& customer : c->customers) customers.push_back(customer.id);
        for (const auto& r : c->registers) registers.push_back(r.id);
        for (const auto& s : c->sessions) sessions.push_back(s.id);
        for (const auto& s : c->sales) sales.push_back(s.id);
      }
    }
    for (const auto& id : registers) routeRegister(service, shop, id);
    for (const auto& id : sessions) routeSession(service, shop, id);
    for (const auto& id : sales) routeSale(service, shop, id);
    // Both shops share the seeded customers' ids: one route each.
    std::sort(customers.begin(), customers.end());
    // Removes only neighbours that are equal, which is why the ids are sorted first.
    customers.erase(std::unique(customers.begin(), customers.end()), customers.end());
    for (const auto& id : customers) routeCustomer(service, shop, id);
  }
};

// The way in from outside. The handlers keep the shop alive by shared_ptr and hold the service by
// plain pointer, so the service must outlast any request it is still answering.
void scriptCounter(FakeService& service, std::shared_ptr<DemoShop> shop) { DemoRoutes::script(service, shop); }

}  // namespace ivrelt::demo
