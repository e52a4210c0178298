/*
 * Builds an in-memory book of demo payments from the demo orders and answers the payment routes of
 * a fake HTTP service from it. The orders are read once, under their own lock, to make list rows,
 * fuller details and a handful of refunds; after that the handlers work only on the book, which
 * they share and lock for as long as they touch it. A row and its detail are separate copies of
 * the same payment, so a change of status has to be written to both. Amounts are kept as whole
 * paisa for sums and leave as decimal text. Times are UTC ISO text, which is also what the filters
 * compare.
 */
#include "demo_payments.h"

#include <QDateTime>
#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "demo_orders.h"
#include "support/fake_service.h"

namespace ivrelt::demo {

namespace demo_payments {

using test::FakeAnswer;
using test::FakeRequest;
using test::FakeService;

// Being 64-bit, it widens the products it takes part in: three days, 3 * 24 * 60 * kPayMinuteMs,
// is 259,200,000 ms, and spans of some weeks would no longer fit in 32 bits.
constexpr std::int64_t kPayMinuteMs = 60LL * 1000;
// Page size of the refund list only; the payment list reads its limit from the request and falls
// back to its own "25".
constexpr int kPayPageSize = 25;

// Row i takes provider i % 11 and status i % 10. The two lengths share no factor, so a pairing
// repeats only after 110 rows; adding or removing an entry in either table reshuffles the demo
// data.
const char* const kPayProviders[] = {"BKASH", "NAGAD", "SSLCOMMERZ", "ROCKET",        "STRIPE",    "AAMARPAY",
                                     "UPAY",  "COD",   "MANUAL",     "BANK_TRANSFER", "SEND_MONEY"};
const char* const kPayStatuses[] = {"CAPTURED",  "CAPTURED",   "FAILED",    "PENDING",  "CAPTURED",
                                    "INITIATED", "AUTHORIZED", "CANCELLED", "CAPTURED", "REFUNDED"};
const char* const kPayFailures[] = {"Insufficient balance", "Customer cancelled at the gateway page",
                                    "OTP not entered in time", "Card declined by the issuing bank"};

// The text has a fixed width, runs from year down to millisecond and is always in UTC, so
// comparing two of them as strings orders them by time. payMatches and statsFor depend on that.
std::string payIsoAt(std::int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// QUrlQuery leaves a plus sign as it is, so pluses are turned into %20 before decoding to make
// form-style spaces work; a real plus sent as %2B still comes through. When a key is repeated the
// last value wins.
std::map<std::string, std::string> payParamsOf(const FakeRequest& request) {
  std::map<std::string, std::string> out;
  QUrlQuery query(QString::fromStdString(request.query).replace(QLatin1Char('+'), QStringLiteral("%20")));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) out[key.toStdString()] = value.toStdString();
  return out;
}

// Whole units and the two-digit rest are joined by hand, without floating point: 12345 gives
// 123.45, and 1205 gives 12.05 thanks to the added zero.
std::string payAmountText(std::int64_t paisa) {
  return std::to_string(paisa / 100) + "." + (paisa % 100 < 10 ? "0" : "") + std::to_string(paisa % 100);
}

// The mutex guards all the other members. Rows carry the numeric paisa and feePaisa that statsFor
// sums, and these must be stripped before a row is sent out.
struct PaymentsBook {
  std::mutex mutex;
  std::vector<Json> rows;  // newest first; the list's rows
  std::map<std::string, Json> details;
  std::vector<Json> refunds;            // newest first
  // Filled only by refund requests that carry a key. The key alone is looked up, and one map
  // serves all orders.
  std::map<std::string, Json> answers;  // a refund's answer by its idempotency key
};

// Grows the log step by step and returns as soon as the status allows no further event, so the
// order of the checks is the life of a payment. A CANCELLED one, for example, ends with
// three-quarters of the later steps missing: initiated, redirected, then expired after 30 minutes.
Json eventsFor(const std::string& status, std::int64_t at, const std::string& ref) {
  Json out = Json::array();
  out.push_back({{"event", "payment.initiated"}, {"at", payIsoAt(at)}, {"channel", "checkout"}});
  if (status == "INITIATED") return out;
  out.push_back({{"event", "gateway.redirected"}, {"at", payIsoAt(at + 20'000)}, {"url", nullptr}});
  if (status == "FAILED") {
    out.push_back({{"event", "payment.failed"}, {"at", payIsoAt(at + 95'000)}, {"code", "2023"}, {"providerRef", ref}});
    return out;
  }
  if (status == "CANCELLED") {
    out.push_back({{"event", "session.expired"}, {"at", payIsoAt(at + 30 * kPayMinuteMs)}});
    return out;
  }
  if (status == "PENDING") {
    out.push_back({{"event", "status.query"}, {"at", payIsoAt(at + 10 * kPayMinuteMs)}, {"answer", "PENDING"}});
    return out;
  }
  // Only AUTHORIZED, CAPTURED and REFUNDED get this far. The capture at 72 seconds matches the
  // paidAt that scriptPayments writes; move one and the other has to follow.
  out.push_back({{"event", "IPN_RECEIVED"}, {"at", payIsoAt(at + 70'000)}, {"trxID", ref}, {"verified", true}});
  out.push_back({{"event", "payment.authorized"}, {"at", payIsoAt(at + 71'000)}});
  if (status == "AUTHORIZED") return out;
  out.push_back({{"event", "payment.captured"}, {"at", payIsoAt(at + 72'000)}, {"amountMatches", true}});
  if (status == "REFUNDED")
    out.push_back({{"event", "refund.completed"}, {"at", payIsoAt(at + 3 * 24 * 60 * kPayMinuteMs)}});
  return out;
}

// A filter that is absent lets the row through, and those present must all hold. Status and
// provider need an exact match, so an empty value for either matches no row.
bool payMatches(const Json& row, const std::map<std::string, std::string>& p) {
  if (auto it = p.find("status"); it != p.end() && row["status"] != it->second) return false;
  if (auto it = p.find("provider"); it != p.end() && row["provider"] != it->second) return false;
  // A case-sensitive substring search in the order number or the gateway reference. The reference
  // is missing on some rows, hence value() with a default; indexing a const Json by an absent key
  // is not allowed.
  if (auto it = p.find("q"); it != p.end()) {
    const std::string q = it->second;
    const std::string number = row.value("orderNumber", "");
    const std::string ref = row.value("providerRef", "");
    if (number.find(q) == std::string::npos && ref.find(q) == std::string::npos) return false;
  }
  // Both bounds are inclusive and compared as text, so they need the same UTC form that payIsoAt
  // writes.
  const std::string created = row["createdAt"];
  if (auto it = p.find("from"); it != p.end() && created < it->second) return false;
  if (auto it = p.find("to"); it != p.end() && created > it->second) return false;
  return true;
}

// Rounds the page count up: 52 rows at 25 a page give (52 + 24) / 25 = 3. No rows give 0 pages and
// no next page. The limit must be at least 1, since it is the divisor.
Json payMetaOf(int page, std::size_t total, int limit) {
  const int pages = static_cast<int>((total + static_cast<std::size_t>(limit) - 1) / static_cast<std::size_t>(limit));
  return Json{{"page", page},
              {"limit", limit},
              {"total", total},
              {"totalPages", pages},
              {"hasNextPage", page < pages},
              {"hasPreviousPage", page > 1}};
}

// Page 3 at 25 a page starts at index 50, so 52 rows leave two on it. A page past the end gives an
// empty data array while meta still reports the true total.
Json payPageOf(const std::vector<Json>& all, int page, int limit) {
  Json data = Json::array();
  const std::size_t first = static_cast<std::size_t>(std::max(0, page - 1) * limit);
  for (std::size_t i = first; i < all.size() && i < first + static_cast<std::size_t>(limit); ++i)
    data.push_back(all[i]);
  return Json{{"data", data}, {"meta", payMetaOf(page, all.size(), limit)}};
}

// Sums the rows created in the last given days, overall and by provider. INITIATED and AUTHORIZED
// rows count only as attempts. The caller must hold the book's mutex. The map is ordered, so
// providers come out sorted by code.
Json statsFor(const PaymentsBook& p, int days, std::int64_t nowMs) {
  std::map<std::string, Json> by;
  std::int64_t gross = 0;
  std::int64_t fees = 0;
  std::int64_t refunded = 0;
  int attempts = 0;
  int captured = 0;
  int pending = 0;
  const std::string since = payIsoAt(nowMs - static_cast<std::int64_t>(days) * 24 * 60 * kPayMinuteMs);
  for (const Json& row : p.rows) {
    if (row["createdAt"].get<std::string>() < since) continue;
    const std::string provider = row["provider"];
    // Indexing creates a null entry on a provider's first row, which is then filled with zeros so
    // that the additions below have numbers to read.
    Json& s = by[provider];
    if (s.is_null()) {
      s = {{"provider", provider}, {"attempts", 0}, {"captured", 0}, {"failed", 0},
           {"abandoned", 0},       {"gross", 0},    {"fees", 0},     {"refunded", 0}};
    }
    ++attempts;
    s["attempts"] = s["attempts"].get<int>() + 1;
    const std::string status = row["status"];
    const std::int64_t amount = row["paisa"];
    // A refunded payment was captured first, so it counts in captured, gross and fees, and its
    // full amount counts in refunded as well. Entries in the refund list play no part here; only
    // the row's status does.
    if (status == "CAPTURED" || status == "REFUNDED") {
      ++captured;
      s["captured"] = s["captured"].get<int>() + 1;
      gross += amount;
      s["gross"] = s["gross"].get<std::int64_t>() + amount;
      const std::int64_t fee = row["feePaisa"];
      fees += fee;
      s["fees"] = s["fees"].get<std::int64_t>() + fee;
      if (status == "REFUNDED") {
        refunded += amount;
        s["refunded"] = s["refunded"].get<std::int64_t>() + amount;
      }
    } else if (status == "FAILED") {
      s["failed"] = s["failed"].get<int>() + 1;
    } else if (status == "CANCELLED") {
      s["abandoned"] = s["abandoned"].get<int>() + 1;
    } else if (status == "PENDING") {
      ++pending;
    }
  }
  Json byProvider = Json::array();
  for (auto& [code, s] : by) {
    const std::int64_t g = s["gross"];
    const std::int64_t f = s["fees"];
    const std::int64_t r = s["refunded"];
    Json out{{"provider", code},         {"attempts", s["attempts"]},    {"captured", s["captured"]},
             {"failed", s["failed"]},    {"abandoned", s["abandoned"]},  {"grossCaptured", payAmountText(g)},
             {"fees", payAmountText(f)}, {"refunded", payAmountText(r)}, {"net", payAmountText(g - f - r)}};
    // COD and MANUAL get no conversionRate key at all rather than a zero. For the others it is a
    // fraction, not a percentage: 3 captured of 4 attempts give 0.75.
    if (code != "COD" && code != "MANUAL") {
      out["conversionRate"] =
          s["attempts"].get<int>() > 0 ? static_cast<double>(s["captured"].get<int>()) / s["attempts"].get<int>() : 0.0;
    }
    byProvider.push_back(out);
  }
  // The pending block is partly fixed: 2460 seconds is 41 * 60, and the count is held at 1 or more
  // even when no row in the window is PENDING.
  return Json{{"days", days},
              {"byProvider", byProvider},
              {"totals",
               {{"attempts", attempts},
                {"captured", captured},
                {"grossCaptured", payAmountText(gross)},
                {"fees", payAmountText(fees)},
                {"refunded", payAmountText(refunded)},
                {"net", payAmountText(gross - fees - refunded)}}},
              // The oldest waiting payment started 41 minutes ago: the page asks to look at it.
              {"pending", {{"count", std::max(pending, 1)}, {"oldestSeconds", 2460}}},
              {"series", Json::array()}};
}

// COD, MANUAL and SEND_MONEY occur among the payments but have no entry here. An empty
// credentialSchema means the provider lists no fields to fill in.
Json payCatalogue() {
  // Starts from a full set of capability flags and lays the given ones over it, so an entry names
  // only what differs. An empty object, as for ROCKET, keeps redirect and statusQuery true and the
  // rest false.
  auto entry = [](const char* provider, const char* label, Json capabilities, Json schema, const char* notes) {
    Json caps{{"redirect", true}, {"partialRefund", false}, {"refundOnce", false}, {"statusQuery", true},
              {"ipn", false},     {"sandbox", false},       {"emi", false}};
    for (const auto& [k, v] : capabilities.items()) caps[k] = v;
    return Json{{"provider", provider},
                {"label", label},
                {"capabilities", caps},
                {"credentialSchema", schema},
                {"setupNotes", notes}};
  };
  // The extra pairs, such as multiline or help, are merged in last and appear only on fields that
  // pass them.
  auto field = [](const char* key, const char* label, bool secret, bool required, Json extra = Json::object()) {
    Json f{{"key", key}, {"label", label}, {"secret", secret}, {"required", required}};
    for (const auto& [k, v] : extra.items()) f[k] = v;
    return f;
  };
  return Json::array({
      entry("BKASH", "bKash", {{"partialRefund", true}, {"ipn", true}, {"sandbox", true}},
            Json::array({field("appKey", "App key", false, true), field("appSecret", "App secret", true, true),
                         field("username", "Merchant username", false, true),
                         field("password", "Merchant password", true, true)}),
            "Ask bKash for tokenized checkout keys. Sandbox keys come by e-mail within a day."),
      entry("NAGAD", "Nagad", {{"refundOnce", true}, {"sandbox", true}},
            Json::array({field("merchantId", "Merchant ID", false, true),
                         field("merchantPrivateKey", "Merchant private key", true, true,
                               {{"multiline", true}, {"help", "The whole key, with its BEGIN and END lines."}}),
                         field("nagadPublicKey", "Nagad public key", false, true, {{"multiline", true}})}),
            "Nagad only answers calls from a whitelisted server address."),
      entry("SSLCOMMERZ", "SSLCommerz", {{"partialRefund", true}, {"ipn", true}, {"sandbox", true}, {"emi", true}},
            Json::array({field("storeId", "Store ID", false, true), field("storePassword", "Store password", true, true)}),
            ""),
      entry("ROCKET", "Rocket", Json::object(), Json::array(), ""),
      entry("STRIPE", "Card (Stripe)", {{"partialRefund", true}, {"ipn", true}, {"sandbox", true}},
            Json::array({field("secretKey", "Secret key", true, true,
                               {{"help", "Starts with sk_live_ or, for sandbox keys, sk_test_."}})}),
            ""),
      entry("AAMARPAY", "aamarPay", {{"partialRefund", true}, {"refundOnce", true}, {"sandbox", true}},
            Json::array({field("storeId", "Store ID", false, true), field("signatureKey", "Signature key", true, true)}),
            ""),
      entry("UPAY", "Upay", Json::object(), Json::array(), ""),
      entry("BANK_TRANSFER", "Bank transfer", Json::object(), Json::array(),
            "Shoppers transfer the money themselves; you mark the order paid when it arrives."),
  });
}

}  // namespace demo_payments

// Hands out the same list that the providers route answers with, so both come from one source.
Json demoGatewayCatalogue() { return demo_payments::payCatalogue(); }

// First fills the book, then registers the routes. Orders are copied at this moment: one added or
// changed later does not alter the payments.
void scriptPayments(test::FakeService& service, std::shared_ptr<DemoOrderStore> orders) {
  using namespace demo_payments;
  // The handlers hold copies of this pointer, which keeps the book alive after this function has
  // returned.
  auto p = std::make_shared<PaymentsBook>();
  // Taken once, so that all ages below are measured from the same instant. The stats route reuses
  // it, which ties its window to the time of scripting and not to the time of the request.
  const std::int64_t nowMs = QDateTime::currentMSecsSinceEpoch();
  {
    // Covers only this block. The book needs no lock yet, as no handler knows it, and the two
    // mutexes are never held together.
    std::lock_guard lock(orders->mutex);
    // At most 52 payments, enough for two full pages of 25 and a short third one. With fewer
    // orders there are fewer payments, and none at all is fine too.
    const std::size_t count = std::min<std::size_t>(orders->orders.size(), 52);
    for (std::size_t i = 0; i < count; ++i) {
      const DemoOrder& o = orders->orders[i];
      const std::string id = "pay-" + std::to_string(1000 + i);
      const std::string provider = kPayProviders[i % std::size(kPayProviders)];
      std::string status = kPayStatuses[i % std::size(kPayStatuses)];
      // These providers are shown as taken whatever the status table says: row 7 pairs COD with
      // CANCELLED and becomes CAPTURED.
      if (provider == "COD" || provider == "MANUAL" || provider == "BANK_TRANSFER") status = "CAPTURED";
      // The newest attempt waits on the gateway, 41 minutes now.
      if (i == 0) status = "PENDING";
      // Later rows are 37 hours older one by one, so pushing them in order keeps the list newest
      // first. The default 30 days, 720 hours, reach row 19 at 703 hours but not row 20 at 740.
      const std::int64_t created =
          i == 0 ? nowMs - 41 * kPayMinuteMs : nowMs - static_cast<std::int64_t>(i) * 37 * 60 * kPayMinuteMs;
      const std::int64_t paisa = o.grandTotal();
      const std::string ref =
          (provider == "COD" || provider == "MANUAL") ? "" : "TRX" + std::to_string(88213400 + i * 7);
      // The fee is 1.85 percent, multiplied before dividing so that only the final result is cut:
      // 100000 paisa give 1850. COD and MANUAL cost nothing.
      Json row{{"id", id},
               {"orderId", o.id},
               {"orderNumber", o.orderNumber},
               {"customerName", o.customerName},
               {"provider", provider},
               {"status", status},
               {"sandbox", i % 9 == 4},
               {"attempt", i % 6 == 2 ? 2 : 1},
               {"amount", payAmountText(paisa)},
               {"currency", "BDT"},
               {"createdAt", payIsoAt(created)},
               {"paisa", paisa},
               {"feePaisa", provider == "COD" || provider == "MANUAL" ? 0 : paisa * 185 / 10000}};
      // Without a reference the key is left out instead of being sent empty, so readers must allow
      // for its absence.
      if (!ref.empty() && status != "INITIATED") row["providerRef"] = ref;
      if (status == "CAPTURED" || status == "REFUNDED" || status == "AUTHORIZED")
        row["paidAt"] = payIsoAt(created + 72'000);
      if (status == "FAILED") row["failureMessage"] = kPayFailures[i % std::size(kPayFailures)];
      // Dividing paisa by 120 gives cents at 120 taka to the dollar: 120000 paisa, or 1200.00 BDT,
      // become 10.00 USD.
      if (provider == "STRIPE") {
        row["presentmentAmount"] = payAmountText(paisa / 120);
        row["presentmentCurrency"] = "USD";
      }
      // Replaces the order's own name on some rows with one in Bangla script. It has to happen
      // before the detail is built, which takes the name from the row.
      if (i % 5 == 1) row["customerName"] = "রহিম উদ্দিন";
      // Copied only now, so the optional fields set above come along. The order's fields then move
      // into a nested object and the internal numbers are dropped.
      Json detail = row;
      detail.erase("orderId");
      detail.erase("orderNumber");
      detail.erase("customerName");
      detail.erase("paisa");
      detail.erase("feePaisa");
      detail["order"] = {
          {"id", o.id}, {"orderNumber", o.orderNumber}, {"customerName", row["customerName"]}, {"phone", o.phone}};
      // Read from the row because the detail has already lost feePaisa. Some payments with a fee
      // go without feeAmount, so a client sees that case as well.
      if (row["feePaisa"].get<std::int64_t>() > 0 && i % 7 != 3) detail["feeAmount"] = payAmountText(row["feePaisa"]);
      detail["merchantRef"] = "CS-" + o.orderNumber + "-" + std::to_string(row["attempt"].get<int>());
      if (provider == "BKASH" || provider == "NAGAD") detail["payerRef"] = "01711-00" + std::to_string(3000 + i);
      // Three seconds after the capture event. REFUNDED rows have a paidAt but no verifiedAt.
      if (status == "CAPTURED") detail["verifiedAt"] = payIsoAt(created + 75'000);
      // One hour after creation, so the newest payment, 41 minutes old, has 19 minutes left when
      // the service is scripted.
      if (status == "INITIATED" || status == "PENDING") detail["expiresAt"] = payIsoAt(created + 60 * kPayMinuteMs);
      detail["events"] = eventsFor(status, created, ref);
      // The first captured bKash payment carries one event log of every kind and size.
      if (i == 1) {
        // Adds twelve entries to row 1, a captured NAGAD payment, alternating ipn.retry and
        // status.query one minute apart. They count from the creation time and are appended, so
        // this log is not in time order.
        for (int e = 0; e < 12; ++e)
          detail["events"].push_back({{"event", e % 2 ? "status.query" : "ipn.retry"},
                                      {"at", payIsoAt(created + e * kPayMinuteMs)},
                                      {"attempt", e + 1},
                                      {"note", nullptr}});
      }
      // Set even when there are no refunds, so the field is an array in all cases.
      detail["refunds"] = Json::array();
      p->details[id] = detail;
      p->rows.push_back(row);
    }
    // Refunds in every state, against the captured payments; one of them is still with the gateway.
    const char* refundStates[] = {"COMPLETED", "PROCESSING", "FAILED", "PENDING", "COMPLETED", "COMPLETED"};
    // Runs parallel to refundStates, with made indexing both. The limit of six in the loop below
    // has to match their length.
    const char* reasons[] = {
        "Item arrived damaged", "", "Shopper cancelled before shipping", "Wrong size sent", "Duplicate payment",
        "Price adjusted"};
    int made = 0;
    for (Json& row : p->rows) {
      // Takes the newest captured payments other than COD and MANUAL. Row 0 is PENDING, so the
      // payments chosen are at least 37 hours old and older than their refunds, the oldest of
      // which is 30 hours old.
      if (made >= 6 || row["status"] != "CAPTURED" || row["provider"] == "COD" || row["provider"] == "MANUAL") continue;
      const std::string state = refundStates[made];
      // Quarter and half of the payment in turn: 100000 paisa give 25000 for the first refund and
      // 50000 for the second. The payment itself stays CAPTURED.
      const std::int64_t part = row["paisa"].get<std::int64_t>() / (made % 2 ? 2 : 4);
      Json refund{{"id", "rf-" + std::to_string(500 + made)},
                  {"orderId", row["orderId"]},
                  {"orderNumber", row["orderNumber"]},
                  {"amount", payAmountText(part)},
                  {"currency", "BDT"},
                  {"status", state},
                  {"createdAt", payIsoAt(nowMs - static_cast<std::int64_t>(made + 1) * 5 * 60 * kPayMinuteMs)}};
      if (*reasons[made] != '\0') refund["reason"] = reasons[made];
      if (state != "PENDING") refund["providerRef"] = "RFD" + std::to_string(7711 + made);
      if (state == "FAILED") refund["failureMessage"] = "Merchant balance too low";
      // Lies after createdAt for all six: the first is created 5 hours ago and processed now, the
      // last created 30 hours ago and processed 20 hours ago.
      if (state == "COMPLETED")
        refund["processedAt"] = payIsoAt(nowMs - static_cast<std::int64_t>(made) * 4 * 60 * kPayMinuteMs);
      p->refunds.push_back(refund);
      // The copy kept under the payment drops what the payment already tells, along with the
      // failure message and processing time, which only the refund list shows.
      Json summary = refund;
      summary.erase("orderId");
      summary.erase("orderNumber");
      summary.erase("failureMessage");
      summary.erase("processedAt");
      p->details[row["id"]]["refunds"].push_back(summary);
      ++made;
    }
  }

  // Takes no lock itself: callers must already hold the book's mutex, and locking it again here
  // would hang. Rows are copied by value, so erasing the internal numbers leaves the book's own
  // rows whole for statsFor.
  auto listRows = [p](const std::map<std::string, std::string>& params) {
    std::vector<Json> out;
    for (Json row : p->rows) {
      if (!payMatches(row, params)) continue;
      row.erase("paisa");
      row.erase("feePaisa");
      out.push_back(std::move(row));
    }
    return out;
  };
  service.on("GET", "/api/v1/app/payments", [p, listRows](const FakeRequest& r) {
    const std::map<std::string, std::string> params = payParamsOf(r);
    std::lock_guard lock(p->mutex);
    // Text that is not a number reads as 0 and ends up as page 1.
    const int page = std::max(1, std::atoi(params.count("page") ? params.at("page").c_str() : "1"));
    // The lower bound keeps the divisor in payMetaOf above zero: a limit of 0 or plain text
    // becomes 1, and 500 becomes 100.
    const int limit = std::clamp(std::atoi(params.count("limit") ? params.at("limit").c_str() : "25"), 1, 100);
    return FakeAnswer::json(payPageOf(listRows(params), page, limit));
  });
  // Filters by status only and ignores any limit sent. Payment ids start with "pay-", so the
  // per-payment routes below cannot take this path or those of stats and providers.
  service.on("GET", "/api/v1/app/payments/refunds", [p](const FakeRequest& r) {
    const std::map<std::string, std::string> params = payParamsOf(r);
    std::lock_guard lock(p->mutex);
    std::vector<Json> shown;
    for (const Json& refund : p->refunds) {
      if (params.count("status") && refund["status"] != params.at("status")) continue;
      shown.push_back(refund);
    }
    const int page = std::max(1, std::atoi(params.count("page") ? params.at("page").c_str() : "1"));
    return FakeAnswer::json(payPageOf(shown, page, kPayPageSize));
  });
  service.on("GET", "/api/v1/app/payments/stats", [p, nowMs](const FakeRequest& r) {
    const std::map<std::string, std::string> params = payParamsOf(r);
    const int days = std::clamp(std::atoi(params.count("days") ? params.at("days").c_str() : "30"), 1, 365);
    std::lock_guard lock(p->mutex);
    return FakeAnswer::json(statsFor(*p, days, nowMs));
  });
  service.on("GET", "/api/v1/app/payments/providers", FakeAnswer::json(payCatalogue()));
  // Uses the same filters as the list but no paging, so all matching rows are exported. The
  // customer name is quoted so that a comma in it does not split the column.
  service.on("GET", "/api/v1/app/exports/payments", [p, listRows](const FakeRequest& r) {
    const std::map<std::string, std::string> params = payParamsOf(r);
    std::lock_guard lock(p->mutex);
    std::string csv = "Order,Customer,Gateway,Status,Amount,Currency,Reference,Created\n";
    for (const Json& row : listRows(params)) {
      csv += row.value("orderNumber", "") + ",\"" + row.value("customerName", "") + "\"," +
             row["provider"].get<std::string>() + "," + row["status"].get<std::string>() + "," +
             row["amount"].get<std::string>() + ",BDT," + row.value("providerRef", "") + "," +
             row["createdAt"].get<std::string>() + "\n";
    }
    return FakeAnswer::text(csv, 200, "text/csv; charset=utf-8");
  });

  // Held to the end of the function, so a handler called meanwhile waits until the routes below
  // are registered.
  std::lock_guard lock(p->mutex);
  for (const Json& row : p->rows) {
    // Copied out of the row because the handlers outlive this loop and capture the ids by value.
    const std::string id = row["id"];
    const std::string orderId = row["orderId"];
    service.on("GET", "/api/v1/app/payments/" + id, [p, id](const FakeRequest&) {
      std::lock_guard guard(p->mutex);
      return FakeAnswer::json(p->details[id]);
    });
    // Asked again, a waiting payment turns out taken; a failed one stays failed with the gateway's words.
    service.on("POST", "/api/v1/app/payments/" + id + "/query", [p, id](const FakeRequest&) {
      std::lock_guard guard(p->mutex);
      Json& detail = p->details[id];
      const std::string status = detail["status"];
      // The first query moves the payment on and logs one event. A second finds it CAPTURED, adds
      // nothing and gets the plain PAID answer.
      if (status == "PENDING" || status == "INITIATED" || status == "AUTHORIZED") {
        detail["status"] = "CAPTURED";
        // The row must follow the detail, or the list, its status filter, the export and the stats
        // would go on showing the old status.
        for (Json& row : p->rows)
          if (row["id"] == id) row["status"] = "CAPTURED";
        detail["events"].push_back({{"event", "payment.captured"},
                                    {"at", payIsoAt(QDateTime::currentMSecsSinceEpoch())},
                                    {"source", "requery"}});
        return FakeAnswer::json({{"status", "PAID"}, {"orderNumber", detail["order"]["orderNumber"]}});
      }
      if (status == "FAILED")
        return FakeAnswer::json({{"status", "FAILED"}, {"message", detail.value("failureMessage", "")}});
      return FakeAnswer::json({{"status", "PAID"}});
    });
    // One refund per key: a repeat gets the first answer and refunds nothing more.
    service.on("POST", "/api/v1/app/payments/orders/" + orderId + "/refund", [p, id, orderId](const FakeRequest& r) {
      // One guard spans the key lookup, the refund and the storing of the answer, so two requests
      // with the same key cannot both create a refund.
      std::lock_guard guard(p->mutex);
      const std::string key = r.header("idempotency-key").value_or("");
      if (!key.empty()) {
        const auto seen = p->answers.find(key);
        if (seen != p->answers.end()) return FakeAnswer::json(seen->second);
      }
      // Parsing is told not to throw: a broken body yields a value that is not an object, and the
      // amount falls back to 0.00.
      const Json body = Json::parse(r.body, nullptr, false);
      const std::string amount = body.is_object() ? body.value("amount", "0.00") : "0.00";
      Json& detail = p->details[id];
      // Nagad takes its time; the others answer at once.
      const std::string state = detail["provider"] == "NAGAD" ? "PROCESSING" : "COMPLETED";
      // Refunds are only ever added, so the growing count keeps the ids distinct. With six
      // scripted ones, rf-500 to rf-505, the first new id is rf-606.
      const std::string refundId = "rf-" + std::to_string(600 + p->refunds.size());
      const std::string at = payIsoAt(QDateTime::currentMSecsSinceEpoch());
      Json refund{{"id", refundId},   {"orderId", orderId}, {"orderNumber", detail["order"]["orderNumber"]},
                  {"amount", amount}, {"currency", "BDT"},  {"status", state},
                  {"createdAt", at}};
      if (body.is_object() && body.contains("reason")) refund["reason"] = body["reason"];
      // Goes in at the front because the refund list is shown newest first; the payment's own list
      // below grows at the end instead.
      p->refunds.insert(p->refunds.begin(), refund);
      Json summary = refund;
      summary.erase("orderId");
      summary.erase("orderNumber");
      detail["refunds"].push_back(summary);
      const Json answer{{"id", refundId}, {"amount", amount}, {"currency", "BDT"}, {"status", state}};
      // A request without a key is not remembered, so sending it again makes another refund.
      if (!key.empty()) p->answers[key] = answer;
      return FakeAnswer::json(answer);
    });
  }
}

}  // namespace ivrelt::demo
