/*
 * Plays a shop's supplier ledger from memory, so that a client can list, add, change, pay and link
 * suppliers, and keep their old dues, without a real server. One book, filled with seed data
 * first, is shared by the supplier routes and by the name lookup handed back to the caller; each
 * of them locks its mutex before reading or changing it. Since a route is bound to a fixed path,
 * the routes of ids not yet used are made in advance and answer 404 until such an id exists. A
 * posted write runs through the same steps: find the supplier, replay a known key, check the
 * input, change the balance and store the answer under its key. The barcode search stands apart
 * and reads only the constant list of goods.
 */
#include "demo_suppliers.h"

#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "demo_shop.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;

constexpr char kSuppliersPath[] = "/api/v1/app/pos/suppliers";
// Seeding uses ids 1 to 25, so new suppliers get 26 to 55. The same sum, 4 + 22 + 30 = 56, bounds
// both the adding and the loop that makes the routes; the two must change together, or a new
// supplier could have no route.
constexpr int kSpareSuppliers = 30;

// The state behind the supplier routes, held by shared pointer in each handler that uses it. The
// mutex guards all other fields, and the methods here don't take it themselves, so the caller must
// hold it.
struct SupplierBook {
  std::mutex mutex;
  std::vector<Json> suppliers;                           // in the list's order
  // One map serves adding a supplier, payments, refunds and old dues alike, so a key used on one
  // of these routes is taken on the others too. Only successful answers are stored; a refused
  // request may be sent again under its key with a mended body.
  std::map<std::string, std::pair<Json, Json>> written;  // by key: the body and the answer
  std::map<std::string, Json> oldDues;                   // by supplier: its entries, newest first
  int next = 1;
  // Counts over all suppliers, not per supplier: after seeding, the first due added to demo-sup-2
  // is demo-sup-2-due-4.
  int nextDue = 1;

  // The pointer goes into the vector, so it holds only until a supplier is inserted and only while
  // the mutex is held. An unknown id gives null, which the routes turn into 404.
  Json* find(const std::string& id) {
    for (Json& s : suppliers)
      if (s["id"] == id) return &s;
    return nullptr;
  }
};

// Builds a row in the shape the list sends. Money is text with two decimals, and a balance above
// zero is what the shop owes the supplier.
Json supplierOf(const std::string& id, const std::string& name, const std::string& balance, bool active, int orders,
                const std::string& phone = {}) {
  Json s{{"id", id},
         {"name", name},
         {"balance", balance},
         {"isActive", active},
         {"purchaseCount", orders},
         {"createdAt", "2026-06-01T04:00:00.000Z"}};
  // An unknown phone is left out of the row rather than sent as an empty text, the same as a text
  // cleared later by a form.
  if (!phone.empty()) s["phone"] = phone;
  return s;
}

// Fills the book before any route is registered, which is why it takes no lock. The counters it
// leaves must lie past each id it used.
void seedSuppliers(SupplierBook& book) {
  book.suppliers = {
      supplierOf("demo-sup-1", "Rahim Traders", "12500.00", true, 9, "01711000001"),
      supplierOf("demo-sup-2", "Dhaka Electronics Wholesale", "0.00", true, 6, "01811000002"),
      supplierOf("demo-sup-3", "Karim Store", "-150.50", false, 2, "01911000003"),
  };
  book.suppliers[0]["email"] = "orders@rahim.example";
  // Rahim Traders' dues from the old software: one in force, one voided, one corrected by a
  // newer entry that is in force.
  const Json owner{{"id", "demo-user"}, {"name", "Demo Owner"}};
  // Newest first, as the routes insert them. The voided due-1 carries the id of due-3 in
  // replacedById and the moment due-3 was made in voidedAt, the same marks a correction through
  // the PATCH route leaves.
  book.oldDues["demo-sup-1"] = Json::array({Json{{"id", "demo-sup-1-due-3"},
                                                 {"kind", "CORRECTION"},
                                                 {"amount", "1200.00"},
                                                 {"by", owner},
                                                 {"createdAt", "2026-11-03T05:00:00.000Z"},
                                                 {"note", "Old ledger balance on 31 Oct"}},
                                            Json{{"id", "demo-sup-1-due-2"},
                                                 {"kind", "OLD_DUE"},
                                                 {"amount", "800.00"},
                                                 {"by", owner},
                                                 {"createdAt", "2026-11-02T05:00:00.000Z"},
                                                 {"voidedAt", "2026-11-02T06:00:00.000Z"},
                                                 {"voidReason", "Typed twice"},
                                                 {"voidedBy", owner}},
                                            Json{{"id", "demo-sup-1-due-1"},
                                                 {"kind", "OLD_DUE"},
                                                 {"amount", "1500.00"},
                                                 {"by", owner},
                                                 {"createdAt", "2026-11-01T05:00:00.000Z"},
                                                 {"note", "Old ledger balance on 31 Oct"},
                                                 {"voidedAt", "2026-11-03T05:00:00.000Z"},
                                                 {"voidReason", "The old ledger's total was wrong"},
                                                 {"replacedById", "demo-sup-1-due-3"},
                                                 {"voidedBy", owner}}});
  // Dues 1 to 3 are taken above; a lower number would give a new entry an id that is already in
  // use.
  book.nextDue = 4;
  book.suppliers[0]["address"] = "12 Chawkbazar Road, Dhaka";
  const char* names[] = {"Nadia Foods",      "Sylhet Tea House",   "Chittagong Spices",  "Bogura Dairy",
                         "Khulna Fisheries", "Rajshahi Mangoes",   "Gazipur Paper Mill", "Narayanganj Textiles",
                         "Comilla Sweets",   "Barisal Rice Mill",  "Mymensingh Poultry", "Jessore Flowers",
                         "Rangpur Potatoes", "Dinajpur Lychee Co", "Tangail Sarees",     "Feni Hardware",
                         "Noakhali Salt Co", "Pabna Furniture",    "Kushtia Batteries",  "Cox's Bazar Dry Fish",
                         "Savar Plastics",   "Tongi Stationery"};
  int n = 4;
  for (const char* name : names) {
    // Every third supplier is owed nothing and the others n times 250: number 4 gets 1000.00,
    // number 6 gets 0.00.
    const std::string balance = n % 3 == 0 ? "0.00" : std::to_string(n * 250) + ".00";
    // Numbers divisible by 7 (7, 14 and 21) start switched off. With Karim Store that leaves 21 of
    // the 25 seeded suppliers in the plain list, one more than its default page of 20 holds.
    book.suppliers.push_back(supplierOf("demo-sup-" + std::to_string(n), name, balance, n % 7 != 0, n % 5));
    ++n;
  }
  // The 22 names used numbers 4 to 25, so this becomes 26, the first free id.
  book.next = n;
}

// Splits the query into decoded names and values. When a name is given twice, the later value
// wins.
std::map<std::string, std::string> supplierParams(const FakeRequest& request) {
  std::map<std::string, std::string> out;
  const QUrlQuery query(QString::fromStdString(request.query));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) out[key.toStdString()] = value.toStdString();
  return out;
}

// A request without the header counts as another shop. The list then comes back empty, while the
// routes of a single supplier answer 404.
bool supplierShop(const FakeRequest& r) { return r.header("x-tenant-id").value_or("") == kDemoShop; }

// Ignores case, and answers false for anything but a text, so a row without a phone can be passed
// in as null.
bool containsText(const Json& value, const QString& q) {
  return value.is_string() && QString::fromStdString(value.get<std::string>()).contains(q, Qt::CaseInsensitive);
}

// The status goes both into the body and onto the response itself, so the two can't differ.
FakeAnswer supplierRefused(int status, const std::string& code, const std::string& message) {
  return FakeAnswer::json(Json{{"statusCode", status}, {"code", code}, {"message", message}}, status);
}

// Parses without exceptions: an empty or broken body becomes an empty object, and the checks of
// each route then see its fields as absent.
Json supplierBody(const FakeRequest& r) {
  Json body = Json::parse(r.body, nullptr, false);
  return body.is_discarded() ? Json::object() : body;
}

// The texts of a form: a text sets the field, an empty one clears it.
void applyTexts(Json& supplier, const Json& body) {
  for (const char* key : {"name", "phone", "email", "address", "note"}) {
    // A field that is absent or not a text, null included, stays as it was.
    if (!body.contains(key) || !body[key].is_string()) continue;
    // The name is the one text never erased, since the list and the other answers read it from
    // each row. Both callers refuse an empty name before they come here.
    if (body[key].get<std::string>().empty() && std::string(key) != "name") {
      supplier.erase(key);
    } else {
      supplier[key] = body[key];
    }
  }
  if (body.contains("isActive") && body["isActive"].is_boolean()) supplier["isActive"] = body["isActive"];
}

// Rounds to two decimals, so 1234.5 becomes "1234.50". Balances and dues go back to text after
// each sum, which keeps small binary remainders from piling up.
std::string demoMoneyText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Anything but a text counts as 0, and so does a text that doesn't begin with a number.
double demoMoneyValue(const Json& text) { return text.is_string() ? std::atof(text.get<std::string>().c_str()) : 0; }

// The supplier page's record: the list's row with its figures and history.
Json supplierDetail(const Json& supplier, const Json& dues) {
  // Works on a copy, so the figures added below never reach the row in the book.
  Json d = supplier;
  const std::string id = supplier["id"].get<std::string>();
  Json payments = Json::array();
  Json orders = Json::array();
  std::string paid = "0.00";
  std::string purchased = "0.00";
  // Only this supplier has a written history; the others get empty lists and zero totals. The
  // history is fixed, so a posted payment shows in the balance and not in these lists or sums.
  if (id == "demo-sup-1") {
    // Three payments by one person within two seconds: one voucher.
    const char* amounts[] = {"5000.00", "2500.00", "1500.00"};
    const char* methods[] = {"CASH", "CASH", "CASH"};
    // The times run from 05:00:00 to 05:00:02, with the same person and method, which is what
    // makes the three one voucher.
    for (int i = 0; i < 3; ++i) {
      Json p{{"id", "demo-sup-1-pay-" + std::to_string(i + 1)},
             {"amount", amounts[i]},
             {"method", methods[i]},
             {"by", Json{{"id", "demo-user"}, {"name", "Demo Owner"}}},
             {"createdAt", "2026-12-10T05:00:0" + std::to_string(i) + ".000Z"}};
      // Only the first payment names a purchase order and a note, so the voucher mixes payments
      // with and without them.
      if (i == 0) {
        p["purchaseOrderId"] = "demo-po-1";
        p["purchaseOrderNumber"] = "PO-0001";
        p["note"] = "Paid at the warehouse";
      }
      payments.push_back(p);
    }
    payments.push_back(Json{{"id", "demo-sup-1-pay-4"},
                            {"amount", "900.00"},
                            {"method", "BANK"},
                            {"by", Json{{"id", "demo-user"}, {"name", "Demo Owner"}}},
                            {"createdAt", "2026-11-28T09:30:00.000Z"}});
    // The sum of the four payments: 5000 + 2500 + 1500 + 900. Taken from the 22400.00 purchased it
    // leaves 12500.00, the balance this supplier is seeded with.
    paid = "9900.00";
    purchased = "22400.00";
    const char* statuses[] = {"RECEIVED", "PARTIAL", "ORDERED", "DRAFT"};
    for (int i = 0; i < 4; ++i) {
      Json o{{"id", "demo-po-" + std::to_string(i + 1)},
             {"number", "PO-000" + std::to_string(i + 1)},
             {"status", statuses[i]},
             {"supplier", Json{{"id", id}, {"name", supplier["name"]}}},
             {"locationId", "demo-loc-1"},
             {"orderedTotal", "5600.00"},
             {"receivedTotal", i < 2 ? "5600.00" : "0.00"},
             {"paidTotal", "0.00"},
             {"returnedTotal", i == 0 ? "600.00" : "0.00"},
             {"settledBefore", false},
             {"itemCount", 2},
             {"createdAt", "2026-12-0" + std::to_string(i + 1) + "T04:00:00.000Z"}};
      // A draft has not been ordered yet and gets no orderedAt. One side is made a std::string so
      // that the texts are compared and not their pointers.
      if (statuses[i] != std::string("DRAFT")) o["orderedAt"] = "2026-12-0" + std::to_string(i + 1) + "T05:00:00.000Z";
      orders.push_back(o);
    }
  }
  d["purchaseOrders"] = orders;
  d["openOrders"] = Json::array();
  d["payments"] = payments;
  d["purchasedTotal"] = purchased;
  d["paidTotal"] = paid;
  d["returnedTotal"] = "0.00";
  d["returns"] = Json::array();
  d["refunds"] = Json::array();
  // A supplier without old dues arrives here as null, because the map creates the entry when it is
  // asked for; the page still gets an array.
  d["oldDues"] = dues.is_array() ? dues : Json::array();
  // Voided entries stay in the list but don't count. As seeded, only due-3 is in force, so the
  // total is 1200.00 and not 3500.00.
  double inForce = 0;
  for (const Json& e : d["oldDues"])
    if (!e.contains("voidedAt")) inForce += demoMoneyValue(e["amount"]);
  d["oldDueTotal"] = demoMoneyText(inForce);
  return d;
}

}  // namespace

// The goods the demo's purchase orders carry, by the variants they name.
const std::vector<DemoGood>& demoGoods() {
  // Built once, on the first call, and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<DemoGood> goods{
      {"demo-var-0", "Tea 500g", "TEA-500", "", "8901000000011", "180.00"},
      {"demo-var-1", "Basmati rice 5kg", "RICE-5", "", "8901000000028", "820.00"},
      {"demo-var-2", "Soybean oil 2L", "OIL-2", "", "8901000000035", "450.00"},
      {"demo-var-3", "Phone X", "PX-128", "128 GB / Black", "", "21500.00"},
      {"demo-var-4", "Power bank 10000mAh", "PB-10K", "", "8901000000042", "1450.00"},
      {"demo-var-5", "Notebook A5", "NB-A5", "Ruled", "8901000000059", "60.00"},
  };
  return goods;
}

namespace {

// Finds an entry by its full id, or gives null when the supplier has no dues at all. The pointer
// goes into the array and is no longer good once an entry is inserted.
Json* demoDue(Json& dues, const std::string& dueId) {
  if (!dues.is_array()) return nullptr;
  for (Json& e : dues)
    if (e["id"] == dueId) return &e;
  return nullptr;
}

// Trims the reason, so one made only of spaces counts as missing, the same as an absent one or one
// that isn't a text.
std::string demoReason(const Json& body) {
  const Json reason = body.value("reason", Json());
  if (!reason.is_string()) return {};
  const QString trimmed = QString::fromStdString(reason.get<std::string>()).trimmed();
  return trimmed.toStdString();
}

// Old dues: added once per key, corrected into a new entry, voided; each moves what is owed.
// Entries are never deleted. The routes of a supplier's entries are made for a pool of ids.
void scriptOldDues(test::FakeService& service, const std::shared_ptr<SupplierBook>& book, const std::string& id) {
  // The highest due number that has routes. The number is shared by all suppliers and three are
  // seeded, so 21 more entries fit, corrections included.
  constexpr int kDuePool = 24;
  const std::string base = std::string(kSuppliersPath) + "/" + id + "/old-dues";
  const Json owner{{"id", "demo-user"}, {"name", "Demo Owner"}};
  service.on("POST", base, [book, id, owner](const FakeRequest& r) {
    std::lock_guard lock(book->mutex);
    Json* s = book->find(id);
    if (s == nullptr || !supplierShop(r)) return supplierRefused(404, "NOT_FOUND", "No such supplier.");
    const std::string key = r.header("idempotency-key").value_or("");
    const Json body = supplierBody(r);
    // A known key is answered before the input is checked or the balance touched, so a repeated
    // request can't add the due twice. A request without a key is carried out each time.
    if (const auto it = book->written.find(key); !key.empty() && it != book->written.end()) {
      // The parsed bodies are compared, so a difference in spacing alone doesn't make it another
      // request.
      if (it->second.first != body) {
        return supplierRefused(422, "IDEMPOTENCY_KEY_REUSED", "This key was used for another request.");
      }
      return FakeAnswer::json(it->second.second, 201);
    }
    // An absent amount becomes 0 and is refused by the next check.
    const double amount = body.value("amount", 0.0);
    if (amount <= 0) return supplierRefused(400, "VALIDATION", "The amount must be above zero.");
    // Number 24 is the last one given out. An entry past it could be neither corrected nor voided,
    // as it would have no routes.
    if (book->nextDue > kDuePool) return supplierRefused(409, "DEMO_FULL", "The demo has no room left.");
    Json entry{{"id", id + "-due-" + std::to_string(book->nextDue++)},
               {"kind", "OLD_DUE"},
               {"amount", demoMoneyText(amount)},
               {"by", owner},
               {"createdAt", "2026-12-17T06:00:00.000Z"}};
    if (body.contains("note") && body["note"].is_string()) entry["note"] = body["note"];
    Json& dues = book->oldDues[id];
    if (!dues.is_array()) dues = Json::array();
    // The front is the newest place; the page shows the entries in this order.
    dues.insert(dues.begin(), entry);
    (*s)["balance"] = demoMoneyText(demoMoneyValue((*s)["balance"]) + amount);
    if (!key.empty()) book->written[key] = {body, entry};
    return FakeAnswer::json(entry, 201);
  });
  // Made for every number up front, used or not. An id that has no entry yet answers 404.
  for (int n = 1; n <= kDuePool; ++n) {
    const std::string dueId = id + "-due-" + std::to_string(n);
    service.on("PATCH", base + "/" + dueId, [book, id, dueId, owner](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      Json* s = book->find(id);
      Json& dues = book->oldDues[id];
      Json* entry = demoDue(dues, dueId);
      if (s == nullptr || entry == nullptr || !supplierShop(r))
        return supplierRefused(404, "NOT_FOUND", "No such old due.");
      // An entry is voided or corrected once. A second time would take its amount off the balance
      // again.
      if (entry->contains("voidedAt"))
        return supplierRefused(409, "OLD_DUE_VOIDED", "This old due is no longer in force.");
      const Json body = supplierBody(r);
      const double amount = body.value("amount", 0.0);
      const std::string reason = demoReason(body);
      if (amount <= 0 || reason.empty())
        return supplierRefused(400, "VALIDATION", "An amount and a reason are needed.");
      if (book->nextDue > kDuePool) return supplierRefused(409, "DEMO_FULL", "The demo has no room left.");
      // Read before the change because the balance moves by the difference only: correcting due-3
      // from 1200.00 to 1000.00 takes a balance of 12500.00 to 12300.00.
      const double before = demoMoneyValue((*entry)["amount"]);
      Json fresh{{"id", id + "-due-" + std::to_string(book->nextDue++)},
                 {"kind", "CORRECTION"},
                 {"amount", demoMoneyText(amount)},
                 {"by", owner},
                 {"createdAt", "2026-12-17T06:00:00.000Z"}};
      if (body.contains("note") && body["note"].is_string()) fresh["note"] = body["note"];
      (*entry)["voidedAt"] = "2026-12-17T06:00:00.000Z";
      (*entry)["voidReason"] = reason;
      (*entry)["replacedById"] = fresh["id"];
      (*entry)["voidedBy"] = owner;
      // Must come after the last use of the entry pointer: inserting at the front shifts the
      // elements or moves them to new memory, and the void marks would land on the wrong entry.
      dues.insert(dues.begin(), fresh);
      (*s)["balance"] = demoMoneyText(demoMoneyValue((*s)["balance"]) + amount - before);
      return FakeAnswer::json(fresh);
    });
    service.on("POST", base + "/" + dueId + "/void", [book, id, dueId, owner](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      Json* s = book->find(id);
      Json* entry = demoDue(book->oldDues[id], dueId);
      if (s == nullptr || entry == nullptr || !supplierShop(r))
        return supplierRefused(404, "NOT_FOUND", "No such old due.");
      if (entry->contains("voidedAt"))
        return supplierRefused(409, "OLD_DUE_VOIDED", "This old due is no longer in force.");
      // Voiding takes no key. A repeat is stopped by the voidedAt check above, with 409 in place
      // of the first answer.
      const std::string reason = demoReason(supplierBody(r));
      if (reason.empty()) return supplierRefused(400, "VALIDATION", "A reason is needed.");
      (*entry)["voidedAt"] = "2026-12-17T06:00:00.000Z";
      (*entry)["voidReason"] = reason;
      (*entry)["voidedBy"] = owner;
      (*s)["balance"] = demoMoneyText(demoMoneyValue((*s)["balance"]) - demoMoneyValue((*entry)["amount"]));
      return FakeAnswer::json(*entry, 201);
    });
  }
}

}  // namespace

// Registers all the routes and returns the lookup of names. Each call makes a book of its own, so
// two services don't share suppliers.
SupplierNames scriptSuppliers(test::FakeService& service) {
  // The handlers and the returned lookup hold copies of this pointer, so the book lives as long as
  // the last of them.
  auto book = std::make_shared<SupplierBook>();
  seedSuppliers(*book);
  service.on("GET", kSuppliersPath, [book](const FakeRequest& r) {
    const std::map<std::string, std::string> p = supplierParams(r);
    std::lock_guard lock(book->mutex);
    const QString q = p.count("q") ? QString::fromStdString(p.at("q")) : QString();
    const bool all = p.count("includeInactive") && p.at("includeInactive") == "true";
    std::vector<Json> found;
    if (supplierShop(r)) {
      for (const Json& s : book->suppliers) {
        // Switched-off suppliers show only when includeInactive is exactly "true".
        if (!all && !s["isActive"].get<bool>()) continue;
        if (!q.isEmpty() && !containsText(s["name"], q) && !containsText(s.value("phone", Json()), q)) continue;
        found.push_back(s);
      }
    }
    // A limit that isn't a number reads as 0 and is raised to 1, as is a negative one; without a
    // limit the page holds 20 rows. The page number is treated alike, with 1 as its default.
    const int limit = std::max(1, p.count("limit") ? std::atoi(p.at("limit").c_str()) : 20);
    const int page = std::max(1, p.count("page") ? std::atoi(p.at("page").c_str()) : 1);
    Json data = Json::array();
    // Page 2 with limit 20 covers indexes 20 to 39. A page past the end gives an empty list and no
    // error.
    for (std::size_t i = static_cast<std::size_t>((page - 1) * limit);
         i < found.size() && i < static_cast<std::size_t>(page * limit); ++i) {
      data.push_back(found[i]);
    }
    // The total counts all matches, not just the rows of this page, so the client can work out how
    // many pages there are.
    return FakeAnswer::json(Json{{"data", data}, {"total", found.size()}, {"page", page}, {"limit", limit}});
  });
  service.on("POST", kSuppliersPath, [book](const FakeRequest& r) {
    std::lock_guard lock(book->mutex);
    const std::string key = r.header("idempotency-key").value_or("");
    const Json body = supplierBody(r);
    if (const auto it = book->written.find(key); !key.empty() && it != book->written.end()) {
      if (it->second.first != body) {
        return supplierRefused(422, "IDEMPOTENCY_KEY_REUSED", "This key was used for another request.");
      }
      return FakeAnswer::json(it->second.second, 201);
    }
    if (!body.contains("name") || !body["name"].is_string() || body["name"].get<std::string>().empty()) {
      return supplierRefused(400, "VALIDATION", "A supplier needs a name.");
    }
    if (book->next >= 4 + 22 + kSpareSuppliers) return supplierRefused(409, "DEMO_FULL", "The demo has no room left.");
    // Starts with an empty name and switched on; the texts of the form are laid over that, and the
    // form may also switch it off.
    Json s = supplierOf("demo-sup-" + std::to_string(book->next++), "", "0.00", true, 0);
    applyTexts(s, body);
    // New suppliers go to the front, so they appear on the first page. This may move every row,
    // which is why no pointer from a lookup is kept across it.
    book->suppliers.insert(book->suppliers.begin(), s);
    // Stores the row as it was created: a repeat of the request gets this answer even if the
    // supplier has been changed since.
    if (!key.empty()) book->written[key] = {body, s};
    return FakeAnswer::json(s, 201);
  });
  // The seeded suppliers and the room for new ones: each id is a route of its own.
  for (int n = 1; n < 4 + 22 + kSpareSuppliers; ++n) {
    const std::string id = "demo-sup-" + std::to_string(n);
    service.on("GET", std::string(kSuppliersPath) + "/" + id, [book, id](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      const Json* s = book->find(id);
      if (s == nullptr || !supplierShop(r)) return supplierRefused(404, "NOT_FOUND", "No such supplier.");
      return FakeAnswer::json(supplierDetail(*s, book->oldDues[id]));
    });
    // A payment or money handed back is recorded once per key and moves what is owed.
    const auto moneyRoute = [book, id](bool payment) {
      return [book, id, payment](const FakeRequest& r) {
        std::lock_guard lock(book->mutex);
        Json* s = book->find(id);
        if (s == nullptr || !supplierShop(r)) return supplierRefused(404, "NOT_FOUND", "No such supplier.");
        const std::string key = r.header("idempotency-key").value_or("");
        const Json body = supplierBody(r);
        if (const auto it = book->written.find(key); !key.empty() && it != book->written.end()) {
          if (it->second.first != body) {
            return supplierRefused(422, "IDEMPOTENCY_KEY_REUSED", "This key was used for another request.");
          }
          return FakeAnswer::json(it->second.second, 201);
        }
        const double amount = body.value("amount", 0.0);
        if (amount <= 0) return supplierRefused(400, "VALIDATION", "The amount must be above zero.");
        const double balance = std::atof((*s)["balance"].get<std::string>().c_str());
        // A payment lowers what is owed and money handed back raises it: from 12500.00, paying
        // 2500 gives 10000.00, and a refund of 500 then gives 10500.00. Paying more than is owed
        // is allowed and leaves a negative balance.
        const double after = payment ? balance - amount : balance + amount;
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", after);
        (*s)["balance"] = text;
        // Built after the balance is set, so a payment's answer, the whole supplier page, already
        // shows the new one. A refund answers with its own small record; its amount is known to be
        // in the body, since an absent one was refused above.
        Json answer = payment ? supplierDetail(*s, book->oldDues[id])
                              : Json{{"id", id + "-refund-" + std::to_string(book->written.size() + 1)},
                                     {"amount", body["amount"].dump()},
                                     {"method", body.value("method", std::string("CASH"))},
                                     {"by", Json{{"id", "demo-user"}, {"name", "Demo Owner"}}},
                                     {"createdAt", "2026-12-17T06:00:00.000Z"}};
        if (!key.empty()) book->written[key] = {body, answer};
        return FakeAnswer::json(answer, 201);
      };
    };
    service.on("POST", std::string(kSuppliersPath) + "/" + id + "/payments", moneyRoute(true));
    service.on("POST", std::string(kSuppliersPath) + "/" + id + "/refunds", moneyRoute(false));
    scriptOldDues(service, book, id);
    // Dhaka Electronics' phone belongs to a customer already: linking asks to take that one.
    service.on("POST", std::string(kSuppliersPath) + "/" + id + "/link", [book, id](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      Json* s = book->find(id);
      if (s == nullptr || !supplierShop(r)) return supplierRefused(404, "NOT_FOUND", "No such supplier.");
      const Json body = supplierBody(r);
      // Used when the request names no customer; it is derived from the supplier's id, so linking
      // again gives the same one.
      std::string customer = "demo-cust-" + id;
      // Checked before customerId is read. The client gets past it by sending the customerId from
      // the details without createCustomer.
      if (body.value("createCustomer", false) && id == "demo-sup-2") {
        return FakeAnswer::json(Json{{"statusCode", 409},
                                     {"code", "CUSTOMER_EXISTS"},
                                     {"message", "Selim Khan already has this phone number. Link to them?"},
                                     {"details", Json{{"customerId", "demo-cust-7"}}}},
                                409);
      }
      if (body.contains("customerId") && body["customerId"].is_string()) customer = body["customerId"];
      (*s)["customerId"] = customer;
      // The customer side owes nothing here, so the net equals the supplier's balance and there is
      // nothing to set off.
      return FakeAnswer::json(Json{{"supplierId", id},
                                   {"customerId", customer},
                                   {"name", (*s)["name"]},
                                   {"youOwe", (*s)["balance"]},
                                   {"theyOwe", "0.00"},
                                   {"net", (*s)["balance"]},
                                   {"canSetOff", "0.00"},
                                   {"isActive", (*s)["isActive"]}});
    });
    service.on("PATCH", std::string(kSuppliersPath) + "/" + id, [book, id](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      Json* s = book->find(id);
      if (s == nullptr || !supplierShop(r)) return supplierRefused(404, "NOT_FOUND", "No such supplier.");
      const Json body = supplierBody(r);
      // Only a name that is sent empty is refused; a change that leaves the name out is fine. The
      // check comes before any field is written, so a refused request changes nothing.
      if (body.contains("name") && body["name"].is_string() && body["name"].get<std::string>().empty()) {
        return supplierRefused(400, "VALIDATION", "A supplier needs a name.");
      }
      applyTexts(*s, body);
      return FakeAnswer::json(*s);
    });
  }
  // Takes no lock, since the goods never change after they are built.
  service.on("GET", "/api/v1/app/pos/barcodes", [](const FakeRequest& r) {
    const std::map<std::string, std::string> p = supplierParams(r);
    const QString q = p.count("q") ? QString::fromStdString(p.at("q")) : QString();
    const int limit = std::max(1, p.count("limit") ? std::atoi(p.at("limit").c_str()) : 20);
    Json data = Json::array();
    int missing = 0;
    for (const DemoGood& g : demoGoods()) {
      // Counted ahead of the shop, search and limit checks, so it covers the whole list of goods
      // whatever was asked for.
      if (std::string(g.barcode).empty()) ++missing;
      if (!supplierShop(r)) continue;
      // Without a search text every good matches. Name and sku match in any case, the barcode as
      // typed, and a part of any of them is enough.
      const bool hit = q.isEmpty() || QString::fromUtf8(g.name).contains(q, Qt::CaseInsensitive) ||
                       QString::fromUtf8(g.sku).contains(q, Qt::CaseInsensitive) ||
                       QString::fromUtf8(g.barcode).contains(q);
      if (!hit || static_cast<int>(data.size()) >= limit) continue;
      Json row{{"variantId", g.variant},
               {"productId", std::string(g.variant) + "-p"},
               {"productName", g.name},
               {"sku", g.sku},
               {"price", g.price}};
      // Label and barcode are left out when the good has none, so the client sees a missing key
      // and not an empty text.
      if (std::string(g.label).size() > 0) row["label"] = g.label;
      if (std::string(g.barcode).size() > 0) row["barcode"] = g.barcode;
      data.push_back(row);
    }
    return FakeAnswer::json(
        Json{{"data", data}, {"total", data.size()}, {"page", 1}, {"limit", limit}, {"missing", missing}});
  });
  // Takes the lock itself and returns a copy of the name, so the caller may use it after the book
  // changes. It sees suppliers added or renamed later, and gives an empty text for an unknown id.
  return [book](const std::string& id) {
    std::lock_guard lock(book->mutex);
    const Json* s = book->find(id);
    return s != nullptr ? (*s)["name"].get<std::string>() : std::string();
  };
}

}  // namespace ivrelt::demo
