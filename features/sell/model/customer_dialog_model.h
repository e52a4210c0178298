#pragma once
// The customer dialog's rules: what a typed text is (a phone, an e-mail, a name), when a search
// goes out and which answer counts, what Enter does, and the checks of a typed-in customer.
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/list/debounce.h"
#include "core/list/latest_only.h"
#include "core/money/decimal.h"
#include "core/sse/scheduler.h"
#include "features/till/public/cart.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

inline constexpr int kCustomerResults = 5;
inline constexpr int kCustomerSearchFrom = 3;  // characters of the trimmed query
inline constexpr std::chrono::milliseconds kCustomerDebounce{250};
inline constexpr int kCustomerNameLength = 150;
inline constexpr int kCustomerPhoneLength = 20;
inline constexpr int kCustomerEmailLength = 320;

// Of the trimmed text, Bengali digits read as ASCII ones: an optional "+", then 6 to 20 digits
// or blanks.
bool customerPhoneLike(const QString& text);
// Of the trimmed text: something, "@", something, ".", something; no white space, one "@".
bool customerEmailLike(const QString& text);
// The text without white space, Bengali digits as ASCII ones: the form phones are compared in.
QString customerDigits(const std::optional<QString>& text);
// The customer an e-mail-like text names (e-mails equal without case), or else the one whose
// phone has the text's digits.
bool customerSameKey(const api::CounterCustomerDto& customer, const QString& text);

// A typed-in customer from what was typed in the search field ("Add {phone} as a new customer",
// Enter): an e-mail, a phone or a name, with the other contact asked for.
NewCustomer customerFromText(const QString& text);
// "Add new customer": a blank form, both contacts asked for, the query put where it fits.
NewCustomer blankCustomerFrom(const QString& query);

// A customer as a row shows it.
struct CustomerLine {
  QString title;                // name, else phone, else e-mail
  QString subtitle;             // phone · e-mail, those present
  std::optional<Decimal> owes;  // only a due above 0
  friend bool operator==(const CustomerLine&, const CustomerLine&) = default;
};
CustomerLine customerLine(const api::CounterCustomerDto& customer);

// What Enter in the search field does.
struct CustomerSubmit {
  enum class Kind { nothing, pick, addNew };
  Kind kind = Kind::nothing;
  std::optional<api::CounterCustomerDto> pick;
  QString text;  // for addNew: the trimmed query
};

// The search view: the query, the recent customers and the newest search's answer.
class CustomerSearch {
 public:
  // After a change of the query: the trimmed text to search for once the debounce runs out, or
  // none (too short: the results are emptied and an answer on its way is dropped).
  std::optional<QString> queryChanged(const QString& text);
  const QString& query() const { return query_; }
  // A search goes out: its ticket; searching is set.
  LatestOnly::Ticket begin();
  // True when the answer was used: only the newest request's counts.
  bool answered(const LatestOnly::Ticket& request, const std::vector<api::CounterCustomerDto>& answer);
  // Every search ends here, answered or failed; only the newest one clears searching.
  void ended(const LatestOnly::Ticket& request);
  bool searching() const { return searching_; }
  void setRecent(std::vector<api::CounterCustomerDto> recent) { recent_ = std::move(recent); }
  bool recentLoaded() const { return recent_.has_value(); }
  // A customer was set: query, results and searching are cleared, an answer on its way dropped.
  void clear();

  bool searchMode() const { return query_.size() >= kCustomerSearchFrom; }
  const std::vector<api::CounterCustomerDto>& list() const;
  const std::vector<api::CounterCustomerDto>& results() const { return results_; }
  bool loading() const;
  bool addOffer() const;
  CustomerSubmit submit() const;

 private:
  QString query_;  // trimmed
  std::vector<api::CounterCustomerDto> results_;
  std::optional<std::vector<api::CounterCustomerDto>> recent_;
  bool searching_ = false;
  LatestOnly requests_;
};

// The dialog's calls to the service: the recent customers once, then one search per pause in
// typing. Only the newest search's answer counts, and no answer once the lookup is gone; a failed
// search keeps the list it had, a failed recent list shows none. `changed` follows every change.
class CustomerLookup {
 public:
  CustomerLookup(std::shared_ptr<Scheduler> scheduler, std::shared_ptr<api::AppPosClient> client,
                 std::function<void()> onChange);
  CustomerLookup(const CustomerLookup&) = delete;
  CustomerLookup& operator=(const CustomerLookup&) = delete;

  const CustomerSearch& search() const { return search_; }
  // Asks for the recent customers unless they were asked for already.
  void loadRecent();
  bool recentAsked() const { return recentAsked_; }
  // The search field's text changed: the search goes out after the pause, or the results empty.
  void typed(const QString& text);
  // A customer was set: the pending search is cancelled, an answer on its way dropped.
  void clear();
  bool pending() const { return pause_.pending(); }

 private:
  QCoro::Task<> fetchRecent(LatestOnly::Ticket alive);
  QCoro::Task<> fetchSearch(QString text);
  void changed() const;

  std::shared_ptr<api::AppPosClient> client_;
  std::function<void()> changed_;
  CustomerSearch search_;
  Debounce pause_;
  // Its one ticket stays current while the lookup stands.
  LatestOnly alive_;
  bool recentAsked_ = false;
};

// The customer on the bill as the customer view shows it; none while the bill has none.
struct CustomerCard {
  std::optional<QString> heading;  // none: "New customer"
  QString contact;                 // phone · e-mail, those present
  std::optional<Decimal> owes;     // only a picked customer's due above 0
  bool typedIn = false;
  bool showPhone = false;
  bool showEmail = false;
};
std::optional<CustomerCard> customerCard(const CartState& cart);

// The editor's checks over its field texts, for the bill's typed-in customer (none: no editor).
struct CustomerChecks {
  bool nameMissing = false;
  bool phoneBad = false;
  bool emailBad = false;
  bool ok() const { return !nameMissing && !phoneBad && !emailBad; }
};
CustomerChecks customerChecks(const std::optional<NewCustomer>& customer, const QString& name, const QString& phone,
                              const QString& email);

// What a change of an editor field puts on the bill: the phone trimmed with ASCII digits, the
// e-mail trimmed in lower case, the name as typed.
QString customerPhoneInput(const QString& text);
QString customerEmailInput(const QString& text);

}  // namespace ivrelt
