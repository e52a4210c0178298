/*
 * Keeps a book of customer dues in memory and serves its list, ledgers, statements, payments and
 * corrections through a fake service. Entries are only appended, and each stores the balance after
 * it, so the last entry holds the current balance and vector order must be time order. Writes go
 * through dueOncePerKey, which runs a change once and keeps its answer under the request's key,
 * while dueAdd appends the entry. The handlers share one DueBook and hold its mutex while using
 * it; helpers such as find and dueOncePerKey rely on that lock and take none themselves.
 */
#include "demo_dues.h"

#include <QDateTime>
#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "demo_shop.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;

constexpr char kDuesRoot[] = "/api/v1/app/pos/dues";
constexpr int kDueLedgerPage = 20;

// Amounts are in hundredths of the currency unit. amount has no sign: whether the entry raised or
// lowered the due shows when after is compared with the previous entry's after.
struct DueEntry {
  std::string id;
  std::string type;  // CHARGE, PAYMENT, ADJUST
  Paisa amount = 0;
  Paisa after = 0;
  std::string at;
  std::optional<std::string> method;
  std::optional<std::string> note;
};

struct DueAccount {
  std::string id;
  std::optional<std::string> name;
  std::string phone;
  std::vector<DueEntry> entries;  // oldest first
  // Reads the running balance instead of summing, so an entry inserted anywhere but at the end
  // would break it. No entries means 0.
  Paisa balance() const { return entries.empty() ? 0 : entries.back().after; }
};

struct DueBook {
  std::mutex mutex;
  std::vector<DueAccount> accounts;
  std::map<std::string, std::pair<std::string, Json>> written;  // by key: the request and its answer
  // One counter for the whole book, so entry ids are unique across customers.
  int next = 1;

  // Gives nullptr for an unknown id. The pointer aims into accounts and holds while that vector
  // does not grow; after seeding, nothing here adds an account.
  DueAccount* find(const std::string& id) {
    for (DueAccount& a : accounts)
      if (a.id == id) return &a;
    return nullptr;
  }
};

std::string dueIso(qint64 secondsAgo) {
  return QDateTime::currentDateTimeUtc().addSecs(-secondsAgo).toString(Qt::ISODateWithMs).toStdString();
}

// Every entry is added here, which keeps the running balances right. signedAmount is positive when
// the customer comes to owe more: -15000 on a balance of 150000 stores amount 15000 and after
// 135000.
void dueAdd(DueBook& book, DueAccount& account, const std::string& type, Paisa signedAmount, const std::string& at,
            std::optional<std::string> method = std::nullopt, std::optional<std::string> note = std::nullopt) {
  const Paisa after = account.balance() + signedAmount;
  account.entries.push_back({"demo-due-e" + std::to_string(book.next++), type, std::llabs(signedAmount), after, at,
                             std::move(method), std::move(note)});
}

constexpr qint64 kDay = 86400;

void seedDues(DueBook& book) {
  // Karim owes for 31 days: a long history over two pages of the ledger.
  DueAccount karim{"demo-due-1", "Karim Uddin", "01711000011", {}};
  // Thirteen charges a week apart, from 120 to 36 days ago, each paid in full three hours later
  // (fewer seconds ago is later). The balance returns to zero each time, so none of this counts as
  // owing. The three entries below bring the ledger to 29.
  for (int i = 0; i < 13; ++i) {
    const qint64 daysAgo = 120 - i * 7;
    dueAdd(book, karim, "CHARGE", 85000 + i * 1250, dueIso(daysAgo * kDay));
    dueAdd(book, karim, "PAYMENT", -(85000 + i * 1250), dueIso(daysAgo * kDay - 3 * 3600), "CASH");
  }
  // Opens the current debt: 150000 - 15000 - 10000 leaves 125000.
  dueAdd(book, karim, "CHARGE", 150000, dueIso(31 * kDay));
  dueAdd(book, karim, "ADJUST", -15000, dueIso(30 * kDay), std::nullopt, "Counted twice on the bill");
  dueAdd(book, karim, "PAYMENT", -10000, dueIso(10 * kDay), "BKASH", "TrxID 8K2L9Q");
  book.accounts.push_back(std::move(karim));
  // Without a name, dueCustomerOf leaves the key out, and the statement shows the phone in its
  // place.
  DueAccount walkIn{"demo-due-2", std::nullopt, "01811000022", {}};
  dueAdd(book, walkIn, "CHARGE", 30050, dueIso(7 * kDay));
  book.accounts.push_back(std::move(walkIn));
  DueAccount rina{"demo-due-3", "Rina Akter", "01911000033", {}};
  dueAdd(book, rina, "CHARGE", 480000, dueIso(2 * kDay));
  book.accounts.push_back(std::move(rina));
  // This customer and the next have paid in full, so the list shows them only when all=true is
  // sent.
  DueAccount salma{"demo-due-4", "সালমা বেগম", "01611000044", {}};
  dueAdd(book, salma, "CHARGE", 22000, dueIso(45 * kDay));
  dueAdd(book, salma, "PAYMENT", -22000, dueIso(40 * kDay), "CASH");
  book.accounts.push_back(std::move(salma));
  DueAccount jamal{"demo-due-5", "Jamal Hossain", "01511000055", {}};
  dueAdd(book, jamal, "CHARGE", 9900, dueIso(60 * kDay));
  dueAdd(book, jamal, "PAYMENT", -9900, dueIso(59 * kDay), "NAGAD");
  book.accounts.push_back(std::move(jamal));
}

// Since the oldest charge not paid off yet: the balance walked back to where it was last zero.
std::optional<std::string> owingSince(const DueAccount& a) {
  if (a.balance() <= 0) return std::nullopt;
  // The scan runs from oldest to newest: an entry that leaves nothing owed clears the date, and
  // the next one that leaves a debt sets it. A part payment keeps the date, so Karim's stays at
  // the charge of 31 days ago.
  std::optional<std::string> since;
  for (const DueEntry& e : a.entries) {
    if (e.after <= 0)
      since.reset();
    else if (!since)
      since = e.at;
  }
  return since;
}

Json dueCustomerOf(const DueAccount& a) {
  Json j{{"id", a.id}, {"kind", "RETAIL"}, {"dueBalance", moneyText(a.balance())}, {"phone", a.phone}};
  if (a.name) j["name"] = *a.name;
  if (!a.entries.empty()) j["lastActivityAt"] = a.entries.back().at;
  if (const auto since = owingSince(a)) j["owingSince"] = *since;
  // Walks back from the newest entry and stops at the first payment; without one the key stays
  // out.
  for (auto e = a.entries.rbegin(); e != a.entries.rend(); ++e)
    if (e->type == "PAYMENT") {
      j["lastPaymentAt"] = e->at;
      break;
    }
  return j;
}

Json dueEntryOf(const DueEntry& e) {
  Json j{{"id", e.id},
         {"type", e.type},
         {"amount", moneyText(e.amount)},
         {"balanceAfter", moneyText(e.after)},
         {"by", Json{{"id", "demo-user"}, {"name", "Demo Owner"}}},
         {"createdAt", e.at}};
  if (e.method) j["method"] = *e.method;
  if (e.note) j["note"] = *e.note;
  return j;
}

std::map<std::string, std::string> dueParams(const FakeRequest& request) {
  std::map<std::string, std::string> out;
  const QUrlQuery query(QString::fromStdString(request.query));
  // A key given twice keeps its last value.
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) out[key.toStdString()] = value.toStdString();
  return out;
}

int dueInt(const std::map<std::string, std::string>& params, const char* key, int fallback) {
  const auto it = params.find(key);
  if (it == params.end()) return fallback;
  bool ok = false;
  // toInt also reports failure for a number too large for int, which then gives the fallback.
  const int value = QString::fromStdString(it->second).toInt(&ok);
  return ok ? value : fallback;
}

bool dueShop(const FakeRequest& r) { return r.header("x-tenant-id").value_or("") == kDemoShop; }

FakeAnswer dueRefused(int status, const char* code, const char* message) {
  return FakeAnswer::json({{"code", code}, {"message", message}}, status);
}

std::optional<Paisa> duePaisa(const Json& body, const char* key) {
  if (!body.contains(key) || !body[key].is_number()) return std::nullopt;
  // Rounds instead of cutting off: 0.29 * 100 is slightly under 29 in floating point and would
  // otherwise become 28. The sign is kept, which corrections need.
  return Paisa(std::llround(body[key].get<double>() * 100));
}

// A broken or non-object body becomes an empty object, so the handlers can call value and contains
// on it and end in an ordinary refusal.
Json dueBody(const FakeRequest& r) {
  Json body = Json::parse(r.body, nullptr, false);
  return body.is_object() ? body : Json::object();
}

FakeAnswer duesList(DueBook& book, const FakeRequest& r) {
  const auto params = dueParams(r);
  const int page = std::max(1, dueInt(params, "page", 1));
  const int limit = std::clamp(dueInt(params, "limit", 20), 1, 100);
  const bool everyone = params.count("all") && params.at("all") == "true";
  const QString q = params.count("q") ? QString::fromStdString(params.at("q")).toCaseFolded() : QString();
  Json data = Json::array();
  Paisa outstanding = 0;
  int owing = 0, total = 0;
  if (dueShop(r)) {
    // outstanding and owing are added up before the filters, so they cover the whole book whatever
    // is searched for: the seeds give 125000 + 30050 + 480000 = 635050 over three customers. total
    // counts what passes the filters. A request for another shop skips the loop and gets an empty
    // list with zeros.
    for (const DueAccount& a : book.accounts) {
      if (a.balance() > 0) {
        outstanding += a.balance();
        ++owing;
      }
      if (!everyone && a.balance() <= 0) continue;
      const QString hay =
          (QString::fromStdString(a.name.value_or("")) + u' ' + QString::fromStdString(a.phone)).toCaseFolded();
      if (!q.isEmpty() && !hay.contains(q)) continue;
      // At this point total is the zero-based place of the match: page 2 with limit 20 takes
      // places 20 to 39.
      if (total >= (page - 1) * limit && total < page * limit) data.push_back(dueCustomerOf(a));
      ++total;
    }
  }
  return FakeAnswer::json({{"data", data},
                           {"total", total},
                           {"page", page},
                           {"limit", limit},
                           {"outstanding", moneyText(outstanding)},
                           {"customersOwing", owing}});
}

// Entries are stored oldest first, so the index counts back from the end. With 29 entries, page 2
// runs i from 20 to 28, which reads entries 8 down to 0. A page past the end is empty.
FakeAnswer dueLedger(const DueAccount& a, const FakeRequest& r) {
  const int page = std::max(1, dueInt(dueParams(r), "page", 1));
  Json data = Json::array();
  const int total = int(a.entries.size());
  // Newest first.
  for (int i = (page - 1) * kDueLedgerPage; i < std::min(total, page * kDueLedgerPage); ++i)
    data.push_back(dueEntryOf(a.entries[std::size_t(total - 1 - i)]));
  return FakeAnswer::json({{"customer", dueCustomerOf(a)},
                           {"data", data},
                           {"openSales", Json::array()},
                           {"total", total},
                           {"page", page},
                           {"limit", kDueLedgerPage}});
}

// The customer's running statement, oldest first, from the same entries.
FakeAnswer dueStatement(const DueAccount& a) {
  Json lines = Json::array();
  // before starts at 0 to match the opening "0.00", so debit minus credit comes to the closing
  // balance. paid takes payments alone, while credit also takes downward corrections.
  Paisa debit = 0, credit = 0, paid = 0, before = 0;
  for (const DueEntry& e : a.entries) {
    // A correction may go either way: what it did to the balance says which.
    const bool up = e.after > before;
    before = e.after;
    if (up)
      debit += e.amount;
    else
      credit += e.amount;
    if (e.type == "PAYMENT") paid += e.amount;
    Json line{{"id", e.id},
              {"at", e.at},
              {"kind", e.type == "CHARGE"    ? "SALE"
                       : e.type == "PAYMENT" ? "DUE_PAYMENT"
                                             : "ADJUST"},
              {"particulars", e.type == "CHARGE"    ? "Sale on due"
                              : e.type == "PAYMENT" ? "Due payment"
                                                    : "Adjustment"},
              {"items", Json::array()},
              {"debit", moneyText(up ? e.amount : 0)},
              {"credit", moneyText(up ? 0 : e.amount)},
              {"balance", moneyText(e.after)},
              {"voided", false}};
    if (e.method) line["method"] = *e.method;
    if (e.note) line["note"] = *e.note;
    lines.push_back(line);
  }
  Json party{{"type", "CUSTOMER"},
             {"id", a.id},
             {"balance", moneyText(a.balance())},
             {"name", a.name.value_or(a.phone)},
             {"phone", a.phone}};
  Json stats{{"bought", moneyText(debit)}, {"paid", moneyText(paid)}, {"returned", "0.00"}, {"moneyBack", "0.00"}};
  if (!a.entries.empty()) stats["lastActivityAt"] = a.entries.back().at;
  return FakeAnswer::json({{"party", party},
                           {"from", dueIso(365 * kDay)},
                           {"to", dueIso(0)},
                           {"opening", "0.00"},
                           {"debit", moneyText(debit)},
                           {"credit", moneyText(credit)},
                           {"closing", moneyText(a.balance())},
                           {"stats", stats},
                           {"data", lines},
                           {"total", int(a.entries.size())},
                           {"page", 1},
                           {"limit", 100}});
}

// A write under its key: the same request gets the stored answer again, another one is refused.
template <class Write>
FakeAnswer dueOncePerKey(DueBook& book, const FakeRequest& r, Write write) {
  // The caller must hold the book's mutex: looking up the key, writing and storing the answer have
  // to be one step, or two equal requests could both write. write fills answer when it succeeds;
  // what it returns counts only when answer is left empty.
  const std::string key = r.header("idempotency-key").value_or("");
  if (key.empty()) return dueRefused(400, "IDEMPOTENCY_KEY_REQUIRED", "A key is needed for this write.");
  // The path is part of the comparison, so a key used for one customer is refused for another even
  // when the bodies are equal.
  const std::string seen = r.path + '\n' + r.body;
  if (const auto it = book.written.find(key); it != book.written.end()) {
    if (it->second.first == seen) return FakeAnswer::json(it->second.second, 201);
    return dueRefused(422, "IDEMPOTENCY_KEY_REUSED", "This key was used for another write.");
  }
  std::optional<Json> answer;
  FakeAnswer refusal = write(answer);
  // A refusal is not stored, so the same key can be sent again, for example once a shift has been
  // opened.
  if (!answer) return refusal;
  book.written[key] = {seen, *answer};
  return FakeAnswer::json(*answer, 201);
}

}  // namespace

void scriptDues(test::FakeService& service, std::shared_ptr<DemoShop> shop) {
  auto book = std::make_shared<DueBook>();
  seedDues(*book);
  const std::string root = kDuesRoot;
  service.on("GET", root, [book](const FakeRequest& r) {
    std::lock_guard lock(book->mutex);
    return duesList(*book, r);
  });
  // Routes are made for the seeded customers and hold copies of their ids. The handlers look the
  // account up for each request instead of keeping a pointer.
  for (const DueAccount& account : book->accounts) {
    const std::string id = account.id;
    service.on("GET", root + "/" + id, [book, id](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      const DueAccount* a = book->find(id);
      if (!dueShop(r) || !a) return dueRefused(404, "NOT_FOUND", "No such customer.");
      return dueLedger(*a, r);
    });
    service.on("GET", root + "/" + id + "/statement", [book, id](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      const DueAccount* a = book->find(id);
      if (!dueShop(r) || !a) return dueRefused(404, "NOT_FOUND", "No such customer.");
      return dueStatement(*a);
    });
    service.on("POST", root + "/" + id + "/payments", [book, id, shop](const FakeRequest& r) {
      // Whether the drawer has an open shift is the counter's to say; asked before the book is
      // locked, so the two locks are never held together.
      const Json body = dueBody(r);
      const std::string registerId = body.value("registerId", std::string());
      const bool drawerOpen = !registerId.empty() && shop->registerOpen(kDemoShop, registerId);
      std::lock_guard lock(book->mutex);
      DueAccount* a = book->find(id);
      if (!dueShop(r) || !a) return dueRefused(404, "NOT_FOUND", "No such customer.");
      return dueOncePerKey(*book, r, [&](std::optional<Json>& answer) {
        // These checks run inside the write so that a repeat skips them: a payment that cleared
        // the due would fail the balance check the second time, but gets its stored answer
        // instead.
        const std::optional<Paisa> amount = duePaisa(body, "amount");
        const std::string method = body.value("method", std::string());
        if (!amount || *amount <= 0) return dueRefused(422, "INVALID_AMOUNT", "The amount must be above zero.");
        // Keeps a payment from taking the balance below zero: with 30050 owed, 300.50 passes and
        // 300.51 is refused.
        if (*amount > a->balance()) return dueRefused(422, "AMOUNT_TOO_HIGH", "That is more than they owe.");
        if (method == "CASH" && !drawerOpen)
          return dueRefused(409, "SHIFT_NOT_OPEN", "Cash goes into a register with an open shift.");
        std::optional<std::string> note;
        if (body.contains("note") && body["note"].is_string()) note = body["note"].get<std::string>();
        dueAdd(*book, *a, "PAYMENT", -*amount, dueIso(0), method, note);
        // Filling answer marks the write as done; the empty answer returned next is discarded.
        answer = Json{{"dueBalance", moneyText(a->balance())}};
        return FakeAnswer::empty();
      });
    });
    service.on("POST", root + "/" + id + "/adjust", [book, id](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      DueAccount* a = book->find(id);
      if (!dueShop(r) || !a) return dueRefused(404, "NOT_FOUND", "No such customer.");
      return dueOncePerKey(*book, r, [&](std::optional<Json>& answer) {
        const Json body = dueBody(r);
        const std::optional<Paisa> amount = duePaisa(body, "amount");
        const std::string note = body.value("note", std::string());
        // Either sign passes, since a correction can raise or lower the due, and it is not held to
        // the balance as a payment is.
        if (!amount || *amount == 0) return dueRefused(422, "INVALID_AMOUNT", "The amount must not be zero.");
        if (note.empty()) return dueRefused(422, "NOTE_REQUIRED", "Say why the due changes.");
        dueAdd(*book, *a, "ADJUST", *amount, dueIso(0), std::nullopt, note);
        answer = Json{{"dueBalance", moneyText(a->balance())}};
        return FakeAnswer::empty();
      });
    });
  }
}

}  // namespace ivrelt::demo
