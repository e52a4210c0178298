/*
 * Serves shop expenses and their categories from memory: a filtered list with its sum, adding,
 * editing and deleting, and switching categories on and off. expSeed fills the book for last month
 * and this one, and the handlers then share it under its mutex. An expense carries a calendar day,
 * while the list's window arrives as instants, which expDay turns into days at UTC+6. Ids are
 * numbered and their routes registered ahead for a fixed count, so adding stops there.
 */
#include "demo_expenses.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "demo_catalogue.h"
#include "support/fake_service.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::FakeService;

// Room for the expenses and categories a demo session adds: their routes exist from the start.
constexpr int kExpenseIds = 200;
constexpr int kCategoryIds = 20;

struct ExpCategory {
  std::string id;
  std::string name;
  // An inactive category takes no new expenses, but those that already have it keep it and still
  // show its name.
  bool active;
};

struct ExpEntry {
  std::string id;
  std::string categoryId;
  Paisa amount;
  Paisa vat;
  std::string paidFrom;
  QDate spentOn;
  std::optional<std::string> note;
  std::optional<std::string> sessionId;
};

struct ExpenseBook {
  std::mutex mutex;
  std::vector<ExpCategory> categories;
  std::vector<ExpEntry> expenses;  // newest first
  // The answer to each accepted create, by key. It is a copy, so a repeat gets the first answer
  // even after the expense was edited or deleted.
  std::map<std::string, Json> keys;
  // Only grows: the number of a deleted expense is not used again.
  int nextExpense = 1;
};

std::string expenseId(int n) { return "demo-exp-" + std::to_string(n); }
std::string expCategoryId(int n) { return "demo-expcat-" + std::to_string(n); }

FakeAnswer expenseRefusal(int status, const std::string& message) {
  return FakeAnswer::json({{"statusCode", status}, {"message", message}}, status);
}

std::optional<std::string> expenseParam(const FakeRequest& request, const char* key) {
  const QUrlQuery query(QString::fromStdString(request.query));
  if (!query.hasQueryItem(QString::fromLatin1(key))) return std::nullopt;
  return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).toStdString();
}

// The pointer aims into categories, so use it while the lock is held: adding a category may move
// them.
const ExpCategory* expFindCategory(const ExpenseBook& book, const std::string& id) {
  for (const ExpCategory& c : book.categories)
    if (c.id == id) return &c;
  return nullptr;
}

Json expCategoryJson(const ExpCategory& c) { return Json{{"id", c.id}, {"name", c.name}, {"isActive", c.active}}; }

// No creation time is stored. createdAt is made from the day spent at 10:30 UTC, so it moves when
// spentOn is edited.
Json expenseJson(const ExpenseBook& book, const ExpEntry& e) {
  const ExpCategory* c = expFindCategory(book, e.categoryId);
  Json j{
      {"id", e.id},
      {"category", {{"id", e.categoryId}, {"name", c ? c->name : std::string()}}},
      {"amount", moneyText(e.amount)},
      {"vatAmount", moneyText(e.vat)},
      {"paidFrom", e.paidFrom},
      {"spentOn", e.spentOn.toString(Qt::ISODate).toStdString()},
      {"by", {{"id", "demo-owner"}, {"name", "Demo Owner"}}},
      {"createdAt", QDateTime(e.spentOn, QTime(10, 30), QTimeZone::utc()).toString(Qt::ISODateWithMs).toStdString()}};
  if (e.note) j["note"] = *e.note;
  if (e.sessionId) j["sessionId"] = *e.sessionId;
  return j;
}

// A money text or number as paisa; none when it does not read.
std::optional<Paisa> expensePaisa(const Json& value) {
  // Half a paisa is added away from zero before the conversion cuts the fraction: 4.35 * 100 comes
  // out just under 435 and would otherwise become 434.
  if (value.is_number()) return Paisa(value.get<double>() * 100 + (value.get<double>() >= 0 ? 0.5 : -0.5));
  if (!value.is_string()) return std::nullopt;
  bool ok = false;
  const double d = QString::fromStdString(value.get<std::string>()).toDouble(&ok);
  return ok ? std::optional<Paisa>(Paisa(d * 100 + (d >= 0 ? 0.5 : -0.5))) : std::nullopt;
}

void expSeed(ExpenseBook& book, const QDate& today) {
  book.categories = {{expCategoryId(1), "Rent", true},
                     {expCategoryId(2), "Electricity and water", true},
                     {expCategoryId(3), "Delivery bikes", false}};
  const QDate thisMonth(today.year(), today.month(), 1);
  const QDate lastMonth = thisMonth.addMonths(-1);
  struct Seed {
    QDate day;
    int category;
    Paisa amount;
    Paisa vat;
    const char* from;
    const char* note;
  };
  // Oldest first. The min(3, day - 1) keeps this month's electricity row out of the future: on the
  // 2nd it falls on the 2nd, and from the 4th onwards it stays on the 4th.
  const Seed seeds[] = {
      {lastMonth.addDays(0), 1, 2500000, 0, "BANK", "Shop rent"},
      {lastMonth.addDays(4), 2, 412000, 53700, "BANK", nullptr},
      {lastMonth.addDays(9), 3, 85000, 0, "CASH_DRAWER", "Fuel"},
      {lastMonth.addDays(15), 2, 96000, 0, "CASH_DRAWER", "Water bill"},
      {lastMonth.addDays(21), 3, 120000, 0, "OTHER", "Tyre"},
      {thisMonth, 1, 2500000, 0, "BANK", "Shop rent"},
      {thisMonth.addDays(std::min(3, today.day() - 1)), 2, 438500, 57200, "BANK", nullptr},
      {today, 2, 45000, 0, "CASH_DRAWER", "Generator diesel"},
  };
  for (const Seed& s : seeds) {
    // Inserting at the front turns the rows into newest first, as the create handler does.
    book.expenses.insert(
        book.expenses.begin(),
        {expenseId(book.nextExpense++), expCategoryId(s.category), s.amount, s.vat, s.from, s.day,
         s.note ? std::optional<std::string>(s.note) : std::nullopt,
         std::string(s.from) == "CASH_DRAWER" ? std::optional<std::string>("demo-sess-1") : std::nullopt});
  }
}

// Gives the calendar day at UTC+6: 18:00 UTC on 31 March is midnight on 1 April there. Missing or
// unreadable text gives an invalid date, which the list takes as no limit on that side.
QDate expDay(const std::optional<std::string>& iso) {
  if (!iso) return {};
  const QDateTime at = QDateTime::fromString(QString::fromStdString(*iso), Qt::ISODateWithMs);
  return at.isValid() ? at.toTimeZone(QTimeZone(6 * 3600)).date() : QDate();
}

}  // namespace

void scriptExpenses(FakeService& service) {
  auto book = std::make_shared<ExpenseBook>();
  // Today is taken at UTC+6 as well; from 18:00 UTC on it is already the next day.
  expSeed(*book, QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(6 * 3600)).date());

  service.on("GET", "/api/v1/app/pos/expenses", [book](const FakeRequest& r) {
    const QDate from = expDay(expenseParam(r, "from"));
    // The window's end is the instant after its last day.
    const QDate to = expDay(expenseParam(r, "to"));
    const std::optional<std::string> category = expenseParam(r, "categoryId");
    const int page = std::max(1, std::stoi(expenseParam(r, "page").value_or("1")));
    const int limit = std::clamp(std::stoi(expenseParam(r, "limit").value_or("20")), 1, 100);
    std::lock_guard lock(book->mutex);
    Json rows = Json::array();
    int total = 0;
    Paisa sum = 0;
    for (const ExpEntry& e : book->expenses) {
      if (from.isValid() && e.spentOn < from) continue;
      // With to on 1 April, an expense of 31 March is in and one of 1 April is out.
      if (to.isValid() && e.spentOn >= to) continue;
      if (category && e.categoryId != *category) continue;
      // total doubles as the zero-based place of this match. Counting and summing go on past the
      // page, so total and sum cover all matches.
      if (total >= (page - 1) * limit && total < page * limit) rows.push_back(expenseJson(*book, e));
      ++total;
      sum += e.amount;
    }
    return FakeAnswer::json(
        {{"data", rows}, {"total", total}, {"page", page}, {"limit", limit}, {"sum", moneyText(sum)}});
  });

  service.on("POST", "/api/v1/app/pos/expenses", [book](const FakeRequest& r) {
    const Json b = Json::parse(r.body, nullptr, false);
    std::lock_guard lock(book->mutex);
    const std::string key = r.header("idempotency-key").value_or("");
    if (!key.empty()) {
      // A known key is answered before the body is checked, so a repeat adds nothing and cannot be
      // refused.
      if (auto known = book->keys.find(key); known != book->keys.end()) return FakeAnswer::json(known->second);
    }
    if (!b.is_object()) return expenseRefusal(400, "A body is required");
    const ExpCategory* c = expFindCategory(*book, b.value("categoryId", ""));
    if (c == nullptr || !c->active) return expenseRefusal(400, "Choose an active category");
    // A missing amount is passed on as null, for which expensePaisa gives none, so it meets the
    // same refusal as zero or less.
    const std::optional<Paisa> amount = expensePaisa(b.value("amount", Json()));
    if (!amount || *amount <= 0) return expenseRefusal(400, "amount must be above 0");
    const std::string from = b.value("paidFrom", "");
    if (from != "CASH_DRAWER" && from != "BANK" && from != "OTHER") return expenseRefusal(400, "paidFrom is not known");
    if (from == "CASH_DRAWER" && !b.contains("registerId")) return expenseRefusal(400, "Choose the drawer's register");
    const QDate day = QDate::fromString(QString::fromStdString(b.value("spentOn", "")), Qt::ISODate);
    if (!day.isValid()) return expenseRefusal(400, "spentOn must be yyyy-MM-dd");
    // Reads the next number without using it up. It is advanced after the limit check below, so a
    // refusal there leaves the counter alone.
    ExpEntry e{expenseId(book->nextExpense),
               c->id,
               *amount,
               expensePaisa(b.value("vatAmount", Json(0))).value_or(0),
               from,
               day,
               b.contains("note") ? std::optional<std::string>(b["note"]) : std::nullopt,
               from == "CASH_DRAWER" ? std::optional<std::string>("demo-sess-1") : std::nullopt};
    if (book->nextExpense > kExpenseIds) return expenseRefusal(400, "The demo holds no more expenses");
    ++book->nextExpense;
    book->expenses.insert(book->expenses.begin(), e);
    const Json answer = expenseJson(*book, e);
    if (!key.empty()) book->keys[key] = answer;
    return FakeAnswer::json(answer, 201);
  });

  // Routes exist for ids not handed out yet; until then, and after a delete, they answer 404. The
  // edit does not read amount or paidFrom, so those stay as created.
  for (int n = 1; n <= kExpenseIds; ++n) {
    const std::string id = expenseId(n);
    service.on("PATCH", "/api/v1/app/pos/expenses/" + id, [book, id](const FakeRequest& r) {
      const Json b = Json::parse(r.body, nullptr, false);
      std::lock_guard lock(book->mutex);
      for (ExpEntry& e : book->expenses) {
        if (e.id != id) continue;
        if (!b.is_object()) return expenseRefusal(400, "A body is required");
        if (b.contains("categoryId")) {
          // Unlike a create, an edit accepts an inactive category as long as it exists.
          if (expFindCategory(*book, b.value("categoryId", "")) == nullptr)
            return expenseRefusal(400, "No such category");
          e.categoryId = b["categoryId"];
        }
        // An absent or unreadable day keeps the old one.
        const QDate day = QDate::fromString(QString::fromStdString(b.value("spentOn", "")), Qt::ISODate);
        if (day.isValid()) e.spentOn = day;
        // The note is treated differently from the day: an edit that leaves it out or sends it
        // empty removes it.
        const std::string note = b.value("note", "");
        e.note = note.empty() ? std::nullopt : std::optional<std::string>(note);
        if (b.contains("vatAmount")) {
          const std::optional<Paisa> vat = expensePaisa(b["vatAmount"]);
          // Measured against the stored amount, which an edit cannot change. Both ends are
          // allowed: 0 and the full amount.
          if (!vat || *vat < 0 || *vat > e.amount) return expenseRefusal(400, "vatAmount must be within the amount");
          e.vat = *vat;
        }
        return FakeAnswer::json(expenseJson(*book, e));
      }
      return expenseRefusal(404, "No such expense");
    });
    service.on("DELETE", "/api/v1/app/pos/expenses/" + id, [book, id](const FakeRequest&) {
      std::lock_guard lock(book->mutex);
      const auto found =
          std::find_if(book->expenses.begin(), book->expenses.end(), [&](const ExpEntry& e) { return e.id == id; });
      if (found == book->expenses.end()) return expenseRefusal(404, "No such expense");
      book->expenses.erase(found);
      return FakeAnswer::empty();
    });
  }

  service.on("GET", "/api/v1/app/pos/expense-categories", [book](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    Json out = Json::array();
    for (const ExpCategory& c : book->categories) out.push_back(expCategoryJson(c));
    return FakeAnswer::json(out);
  });
  service.on("POST", "/api/v1/app/pos/expense-categories", [book](const FakeRequest& r) {
    const Json b = Json::parse(r.body, nullptr, false);
    const std::string name = b.is_object() ? b.value("name", "") : "";
    if (name.empty()) return expenseRefusal(400, "A category needs a name");
    std::lock_guard lock(book->mutex);
    // Inactive categories count too, and case does not matter: "rent" is refused beside "Rent".
    for (const ExpCategory& c : book->categories)
      if (QString::fromStdString(c.name).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
        return expenseRefusal(409, "A category of that name exists");
    if (int(book->categories.size()) >= kCategoryIds) return expenseRefusal(400, "The demo holds no more categories");
    // The count plus one is a free id because categories are switched off, never removed. With
    // three seeded, 17 more fit.
    book->categories.push_back({expCategoryId(int(book->categories.size()) + 1), name, true});
    return FakeAnswer::json(expCategoryJson(book->categories.back()), 201);
  });
  for (int n = 1; n <= kCategoryIds; ++n) {
    const std::string id = expCategoryId(n);
    service.on("PATCH", "/api/v1/app/pos/expense-categories/" + id, [book, id](const FakeRequest& r) {
      const Json b = Json::parse(r.body, nullptr, false);
      // The type is checked here because the assignment to active would throw on a value that is
      // not a boolean.
      if (!b.is_object() || !b.contains("isActive") || !b["isActive"].is_boolean())
        return expenseRefusal(400, "isActive must be true or false");
      std::lock_guard lock(book->mutex);
      for (ExpCategory& c : book->categories) {
        if (c.id != id) continue;
        c.active = b["isActive"];
        return FakeAnswer::json(expCategoryJson(c));
      }
      return expenseRefusal(404, "No such category");
    });
  }
}

}  // namespace ivrelt::demo
