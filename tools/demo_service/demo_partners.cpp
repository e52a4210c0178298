/*
 * Answers the endpoints for partners who are both supplier and customer: the list, the statement
 * and its export, set-offs, their reversal, and the removal of the link. scriptPartners seeds one
 * PartnerBook and registers handlers that share it; those that use its data do so under its mutex.
 * A set-off lowers both balances through partnerMove and goes to the front of the supplier's
 * statement, where the reversal later finds it and raises both balances again. Amounts are kept as
 * two-decimal text, as the client receives them, and become numbers only for arithmetic.
 */
#include "demo_partners.h"

#include <QString>
#include <QUrlQuery>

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

constexpr char kPartnersPath[] = "/api/v1/app/pos/partners";
// The highest set-off number the demo can reach. The reversal routes are registered up front for 1
// to 12, so a set-off numbered above that would have no route to reverse it.
constexpr int kSetoffPool = 12;

// The state shared by the partner routes. Handlers lock the mutex before touching any other
// member.
struct PartnerBook {
  std::mutex mutex;
  std::vector<Json> partners;              // in the list's order
  std::map<std::string, Json> statements;  // by supplier id: lines and set-offs
  // By idempotency key: the request body first, then the answer it got. The body is kept so that a
  // key reused for a different request can be told from a repeat.
  std::map<std::string, std::pair<Json, Json>> written;
  // Starts at 3 because seedPartners uses 1 and 2, which leaves ten numbers, 3 to 12, for new
  // set-offs.
  int nextSetoff = 3;
};

std::string partnerMoney(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The reverse of partnerMoney. A value that is not text, or text that does not start with a
// number, counts as 0.
double partnerValue(const Json& text) { return text.is_string() ? std::atof(text.get<std::string>().c_str()) : 0; }

bool partnerShop(const FakeRequest& r) { return r.header("x-tenant-id").value_or("") == kDemoShop; }

FakeAnswer partnerRefused(int status, const std::string& code, const std::string& message) {
  return FakeAnswer::json(Json{{"statusCode", status}, {"code", code}, {"message", message}}, status);
}

// Malformed JSON becomes an empty object, so the handlers read their defaults (amount 0, empty
// note) and answer with their ordinary 400.
Json partnerBody(const FakeRequest& r) {
  Json body = Json::parse(r.body, nullptr, false);
  return body.is_discarded() ? Json::object() : body;
}

// Net is positive when the shop owes more, and only the smaller side can be set off. 1500 against
// 900 gives net 600.00 and canSetOff 900.00.
Json partnerOf(const std::string& id, const std::string& name, double youOwe, double theyOwe,
               const std::string& phone) {
  return Json{{"supplierId", id},
              {"customerId", "demo-cust-" + id},
              {"name", name},
              {"youOwe", partnerMoney(youOwe)},
              {"theyOwe", partnerMoney(theyOwe)},
              {"net", partnerMoney(youOwe - theyOwe)},
              {"canSetOff", partnerMoney(std::min(youOwe, theyOwe))},
              {"isActive", true},
              {"phone", phone}};
}

// Both sides again after a change of each.
void partnerMove(Json& partner, double youOwe, double theyOwe) {
  // net and canSetOff are derived from the two sides, so all four are rewritten together. Setting
  // off 100 from 1500 and 900 gives 1400 and 800: net stays 600.00 and canSetOff falls to 800.00.
  const double you = partnerValue(partner["youOwe"]) + youOwe;
  const double they = partnerValue(partner["theyOwe"]) + theyOwe;
  partner["youOwe"] = partnerMoney(you);
  partner["theyOwe"] = partnerMoney(they);
  partner["net"] = partnerMoney(you - they);
  partner["canSetOff"] = partnerMoney(std::min(you, they));
}

// The days are built with a single digit, so createdAt is well formed only for n up to 8, and
// reversedAt for n up to 7. The seeded set-offs stay within that; the POST route puts its own time
// in place of createdAt.
Json setoffOf(int n, const std::string& supplierId, const std::string& amount, const std::string& status) {
  Json s{{"id", "demo-so-" + std::to_string(n)},
         {"number", "SO-" + std::to_string(1000 + n)},
         {"supplierId", supplierId},
         {"customerId", "demo-cust-" + supplierId},
         {"amount", amount},
         {"status", status},
         {"by", Json{{"id", "demo-user"}, {"name", "Demo Owner"}}},
         {"createdAt", "2026-12-0" + std::to_string(n + 1) + "T06:00:00.000Z"}};
  if (status == "REVERSED") {
    s["reversedAt"] = "2026-12-0" + std::to_string(n + 2) + "T06:00:00.000Z";
    s["reversalNote"] = "Set off the wrong amount";
  }
  return s;
}

// A few dozen lines over every kind, oldest first, each moving one side.
Json busyLines() {
  struct Kind {
    const char* kind;
    double they;
    double you;
    const char* reference;
    const char* method;
  };
  // The amounts are signed changes to each side, so a payment is negative and a set-off lowers
  // both. SO-1001 and SO-1002 are the numbers setoffOf gives the two seeded set-offs, so these
  // must change together.
  const Kind kinds[] = {
      {"SALE_ON_DUE", 450, 0, "INV-2201", nullptr},   {"DUE_PAYMENT", -200, 0, "DP-88", "BKASH"},
      {"DUE_ADJUST", -50, 0, nullptr, nullptr},       {"PURCHASE", 0, 1200, "PO-0042", nullptr},
      {"SUPPLIER_PAYMENT", 0, -600, nullptr, "BANK"}, {"PURCHASE_RETURN", 0, -150, "PR-7", nullptr},
      {"SUPPLIER_REFUND", 0, 100, nullptr, "CASH"},   {"SUPPLIER_OLD_DUE", 0, 300, nullptr, nullptr},
      {"SETOFF", -100, -100, "SO-1001", nullptr},     {"SETOFF_REVERSED", 100, 100, "SO-1002", nullptr},
  };
  Json lines = Json::array();
  double they = 0;
  double you = 0;
  int n = 0;
  for (int round = 0; round < 3; ++round) {
    for (const Kind& k : kinds) {
      ++n;
      // The sums run on across rounds. After the first four lines they is 450 - 200 - 50 = 200 and
      // you is 1200, so netAfter is 1000.00.
      they += k.they;
      you += k.you;
      char at[40];
      std::snprintf(at, sizeof at, "2026-11-%02dT%02d:15:00.000Z", 1 + n % 28, 3 + round * 4);
      Json line{{"id", "demo-line-" + std::to_string(n)},
                {"kind", k.kind},
                {"at", at},
                {"theyOwe", partnerMoney(k.they)},
                {"youOwe", partnerMoney(k.you)},
                {"debit", partnerMoney(k.they > 0 ? k.they : 0)},
                {"credit", partnerMoney(k.you > 0 ? k.you : 0)},
                {"netAfter", partnerMoney(you - they)},
                {"items", Json::array()}};
      // A null reference or method leaves the key out, so clients also meet lines without them.
      if (k.reference != nullptr) line["reference"] = k.reference;
      if (k.method != nullptr) line["method"] = k.method;
      if (std::string(k.kind) == "PURCHASE" || std::string(k.kind) == "SALE_ON_DUE") {
        Json items = Json::array();
        // Eight items in the first round and two in the later ones. The item with a variant label
        // is the third, so it appears only in the first round.
        for (int i = 0; i < (round == 0 ? 8 : 2); ++i) {
          Json item{{"name", i % 2 == 0 ? "Tea 500g" : "Basmati rice 5kg"},
                    {"sku", i % 2 == 0 ? "TEA-500" : "RICE-5"},
                    {"quantity", i == 1 ? Json(2.5) : Json(2 + i)},
                    {"unitPrice", i % 2 == 0 ? "180.00" : "820.00"}};
          if (i == 2) item["variantLabel"] = "Green";
          items.push_back(item);
        }
        line["items"] = items;
      }
      lines.push_back(line);
    }
  }
  return lines;
}

// Writes a one-page PDF by hand. The title goes into a PDF string between round brackets
// unescaped, so it must hold no backslash or unpaired bracket; the callers pass only "Statement "
// and a supplier id.
std::string partnerPdf(const std::string& title) {
  std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  const std::string text = "BT /F1 18 Tf 56 780 Td (Corner Store - " + title + ") Tj ET";
  // /Length must equal the byte count of the stream, so it is taken from the finished text. This
  // must happen before the loop below, which records where each object starts.
  objects[3] = "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream";
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The offset is noted before the object is written, because the xref table must point at the
    // first byte of "1 0 obj" and so on. Object numbers start at 1, one above the index.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // The table has one entry more than there are objects: entry 0 is the head of the free list that
  // the format requires.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t o : offsets) {
    char entry[24];
    // An xref entry must be exactly 20 bytes, so the space before the line feed is needed. The
    // buffer of 24 also has room for the closing null.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", o);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// The ids used here must match those in scriptPartners' route loop, and the keys of statements
// must match supplierId. The second partner owes nothing and is owed nothing, so even a set-off of
// 0.01 is refused for it.
void seedPartners(PartnerBook& book) {
  // Sylhet Tea House and Nadia Foods are suppliers of the demo too.
  book.partners = {partnerOf("demo-sup-5", "Sylhet Tea House", 1500, 900, "01711000005"),
                   partnerOf("demo-sup-4", "Nadia Foods", 0, 0, "01711000004")};
  book.statements["demo-sup-5"] = Json{{"lines", busyLines()},
                                       {"setoffs", Json::array({setoffOf(1, "demo-sup-5", "100.00", "ACTIVE"),
                                                                setoffOf(2, "demo-sup-5", "250.00", "REVERSED")})}};
  book.statements["demo-sup-4"] = Json{{"lines", Json::array({Json{{"id", "demo-line-nf-1"},
                                                                   {"kind", "SETOFF"},
                                                                   {"at", "2026-11-20T05:00:00.000Z"},
                                                                   {"theyOwe", "-300.00"},
                                                                   {"youOwe", "-300.00"},
                                                                   {"debit", "0.00"},
                                                                   {"credit", "0.00"},
                                                                   {"netAfter", "0.00"},
                                                                   {"items", Json::array()},
                                                                   {"reference", "SO-0999"}}})},
                                       {"setoffs", Json::array()}};
}

// The pointer leads into the partners vector: the caller holds the lock, and must not use the
// pointer after an entry is erased.
Json* partnerFind(PartnerBook& book, const std::string& id) {
  for (Json& p : book.partners)
    if (p["supplierId"] == id) return &p;
  return nullptr;
}

}  // namespace

// Call once per service. The book lives as long as a handler holds it, and a new call starts from
// freshly seeded balances.
void scriptPartners(test::FakeService& service) {
  auto book = std::make_shared<PartnerBook>();
  seedPartners(*book);
  service.on("GET", kPartnersPath, [book](const FakeRequest& r) {
    const QUrlQuery query(QString::fromStdString(r.query));
    const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    // toInt gives 0 for a missing or non-numeric value, and max raises that to 1. A client that
    // leaves out the limit therefore gets a single row.
    const int limit = std::max(1, query.queryItemValue(QStringLiteral("limit")).toInt());
    const int page = std::max(1, query.queryItemValue(QStringLiteral("page")).toInt());
    std::lock_guard lock(book->mutex);
    std::vector<Json> found;
    // Another shop gets an empty list here, while the routes for one partner answer it with 404,
    // the same as for an unknown id.
    if (partnerShop(r)) {
      for (const Json& p : book->partners) {
        const QString name = QString::fromStdString(p["name"].get<std::string>());
        const QString phone = QString::fromStdString(p.value("phone", std::string()));
        if (!q.isEmpty() && !name.contains(q, Qt::CaseInsensitive) && !phone.contains(q)) continue;
        found.push_back(p);
      }
    }
    Json data = Json::array();
    for (std::size_t i = std::size_t((page - 1) * limit); i < found.size() && i < std::size_t(page * limit); ++i)
      data.push_back(found[i]);
    return FakeAnswer::json(Json{{"data", data}, {"total", found.size()}, {"page", page}, {"limit", limit}});
  });
  // Routes exist for these two ids only; a partner added to seedPartners must be added here as
  // well. Taking the id as std::string gives the lambdas a real copy to capture.
  for (const std::string id : {"demo-sup-5", "demo-sup-4"}) {
    const std::string base = std::string(kPartnersPath) + "/" + id;
    service.on("GET", base + "/statement", [book, id](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      Json* p = partnerFind(*book, id);
      // A partner whose link was removed is no longer in the list, so the statement answers 404
      // although its lines are still in the book.
      if (p == nullptr || !partnerShop(r)) return partnerRefused(404, "NOT_FOUND", "No such partner.");
      const QUrlQuery query(QString::fromStdString(r.query));
      const int limit = std::max(1, query.queryItemValue(QStringLiteral("limit")).toInt());
      const Json& all = book->statements[id]["lines"];
      Json lines = Json::array();
      // Takes lines from the start of the stored order. With 30 lines and a limit of 20 the answer
      // has 20 lines, total 30 and truncated true.
      for (std::size_t i = 0; i < all.size() && i < std::size_t(limit); ++i) lines.push_back(all[i]);
      return FakeAnswer::json(Json{{"partner", *p},
                                   {"from", "2026-09-18T00:00:00.000Z"},
                                   {"to", "2026-12-17T23:59:59.999Z"},
                                   {"openingNet", "0.00"},
                                   {"closingNet", (*p)["net"]},
                                   {"debit", "0.00"},
                                   {"credit", "0.00"},
                                   {"data", lines},
                                   {"total", all.size()},
                                   {"page", 1},
                                   {"limit", limit},
                                   {"truncated", all.size() > std::size_t(limit)},
                                   {"setoffs", book->statements[id]["setoffs"]}});
    });
    // Uses nothing from the book, so it takes no lock. The body is the same PDF for both formats;
    // only the content type follows the query.
    service.on("GET", base + "/statement/export", [id](const FakeRequest& r) {
      if (!partnerShop(r)) return partnerRefused(404, "NOT_FOUND", "No such partner.");
      const bool excel = r.query.find("format=xlsx") != std::string::npos;
      return FakeAnswer::text(
          partnerPdf("Statement " + id), 200,
          excel ? "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" : "application/pdf");
    });
    // Both sides go down by the amount, once per key, at most by the smaller side.
    service.on("POST", base + "/setoffs", [book, id](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      Json* p = partnerFind(*book, id);
      if (p == nullptr || !partnerShop(r)) return partnerRefused(404, "NOT_FOUND", "No such partner.");
      const std::string key = r.header("idempotency-key").value_or("");
      const Json body = partnerBody(r);
      // The key is checked before the amount because the first request has already lowered
      // canSetOff. After 900 of 900 is set off, a repeat checked against 0.00 would be refused
      // instead of getting its first answer.
      if (const auto it = book->written.find(key); !key.empty() && it != book->written.end()) {
        if (it->second.first != body)
          return partnerRefused(422, "IDEMPOTENCY_KEY_REUSED", "This key was used for another request.");
        return FakeAnswer::json(it->second.second, 201);
      }
      const double amount = body.value("amount", 0.0);
      // The 0.001 absorbs floating-point error, so the full amount can be set off; it is below the
      // smallest amount shown, 0.01. A missing amount reads as 0 and is refused.
      if (amount <= 0 || amount > partnerValue((*p)["canSetOff"]) + 0.001)
        return partnerRefused(400, "VALIDATION", "The amount must be above zero and at most what can be set off.");
      if (book->nextSetoff > kSetoffPool) return partnerRefused(409, "DEMO_FULL", "The demo has no room left.");
      // The number is taken only after all the checks, so a refused request uses up none of the
      // pool.
      Json setoff = setoffOf(book->nextSetoff++, id, partnerMoney(amount), "ACTIVE");
      setoff["createdAt"] = "2026-12-17T06:00:00.000Z";
      if (body.contains("note") && body["note"].is_string()) setoff["note"] = body["note"];
      // Must come before the answer is built, so that the partner sent back shows the new
      // balances.
      partnerMove(*p, -amount, -amount);
      // Set-offs are kept newest first. The statement's lines are not extended.
      book->statements[id]["setoffs"].insert(book->statements[id]["setoffs"].begin(), setoff);
      const Json answer{{"setoff", setoff}, {"partner", *p}};
      // Only successful answers are remembered, so the same key can be tried again after a
      // refusal. Without a key, a repeat makes another set-off.
      if (!key.empty()) book->written[key] = {body, answer};
      return FakeAnswer::json(answer, 201);
    });
    service.on("DELETE", "/api/v1/app/pos/suppliers/" + id + "/link", [book, id](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      if (!partnerShop(r) || partnerFind(*book, id) == nullptr)
        return partnerRefused(404, "NOT_FOUND", "No such partner.");
      // Removes the partner but keeps its statement, so its set-offs can still be found and
      // reversed. A second DELETE gets the 404.
      std::erase_if(book->partners, [&](const Json& p) { return p["supplierId"] == id; });
      return FakeAnswer::empty(204);
    });
  }
  // A reversal raises both sides again; a reversed set-off stays reversed.
  for (int n = 1; n <= kSetoffPool; ++n) {
    // Registered for the whole pool ahead of time; a number not yet given out finds no set-off and
    // ends in the 404 at the bottom.
    const std::string setoffId = "demo-so-" + std::to_string(n);
    service.on("POST", "/api/v1/app/pos/setoffs/" + setoffId + "/reverse", [book, setoffId](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      if (!partnerShop(r)) return partnerRefused(404, "NOT_FOUND", "No such set-off.");
      const Json body = partnerBody(r);
      const std::string note = body.value("note", std::string());
      // Trimmed first, so a note of spaces alone is refused like a missing one.
      if (QString::fromStdString(note).trimmed().isEmpty())
        return partnerRefused(400, "VALIDATION", "A reason is needed.");
      // The route knows only the set-off's id, not its supplier, so the statements of all
      // suppliers are searched; the map key then names the partner to update.
      for (auto& [id, statement] : book->statements) {
        for (Json& s : statement["setoffs"]) {
          if (s["id"] != setoffId) continue;
          // Keeps the balances from being raised twice: the first reversal changes the status, and
          // a repeat gets 409.
          if (s["status"] != "ACTIVE") return partnerRefused(409, "SETOFF_REVERSED", "This set-off is reversed.");
          // s refers to the entry inside the book, so later statements show the reversal too.
          s["status"] = "REVERSED";
          s["reversedAt"] = "2026-12-17T06:30:00.000Z";
          s["reversalNote"] = note;
          // Null when the link has been removed. The set-off is still marked reversed, but there
          // are no balances to raise, and the answer carries an empty partner.
          Json* p = partnerFind(*book, id);
          if (p != nullptr) partnerMove(*p, partnerValue(s["amount"]), partnerValue(s["amount"]));
          return FakeAnswer::json(Json{{"setoff", s}, {"partner", p != nullptr ? *p : Json::object()}});
        }
      }
      return partnerRefused(404, "NOT_FOUND", "No such set-off.");
    });
  }
}

}  // namespace ivrelt::demo
