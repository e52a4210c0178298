/*
 * Finds a customer by typed text, or turns that text into a new one, and checks the fields of the
 * customer view. CustomerLookup waits for a pause in typing, asks the service and feeds the
 * answers to CustomerSearch, which holds the query, the results and the recent customers and
 * decides what to list, offer or submit. Each search carries a ticket, and an answer counts only
 * while its ticket is current. The free functions keep no state beyond their compiled patterns.
 */
#include "features/sell/model/customer_dialog_model.h"

#include <QRegularExpression>

#include <utility>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/contact.h"
#include "core/money/money.h"

namespace ivrelt {

namespace {

const QRegularExpression& customerPhonePattern() {
  // An optional plus, then 6 to 20 digits or spaces, the spaces counting too: "12 345" passes with
  // six characters, "12345" does not. Only 0-9 match, so callers run the text through
  // asciiDigits() first.
  static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9 ]{6,20}$"));
  return pattern;
}

const QRegularExpression& customerEmailPattern() {
  static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
  return pattern;
}

const QRegularExpression& customerBlankRun() {
  static const QRegularExpression pattern(QStringLiteral("\\s+"));
  return pattern;
}

QString customerPresent(const std::optional<QString>& text) { return text.value_or(QString()); }

QString customerJoined(const std::optional<QString>& phone, const std::optional<QString>& email) {
  QStringList parts;
  if (!customerPresent(phone).isEmpty()) parts << *phone;
  if (!customerPresent(email).isEmpty()) parts << *email;
  return parts.join(QStringLiteral(" · "));
}

std::optional<Decimal> customerOwes(const QString& dueBalance) {
  const Decimal due = parseMoney(dueBalance);
  // Zero and a negative balance both count as owing nothing.
  if (due > Decimal(0)) return due;
  return std::nullopt;
}

}  // namespace

bool customerPhoneLike(const QString& text) {
  return customerPhonePattern().match(asciiDigits(text.trimmed())).hasMatch();
}

bool customerEmailLike(const QString& text) { return customerEmailPattern().match(text.trimmed()).hasMatch(); }

QString customerDigits(const std::optional<QString>& text) {
  return asciiDigits(customerPresent(text)).remove(customerBlankRun());
}

bool customerSameKey(const api::CounterCustomerDto& customer, const QString& text) {
  if (customerEmailLike(text)) return customerPresent(customer.email).toLower() == text.trimmed().toLower();
  // Spacing does not matter but the plus does: "+12 345 678" equals "+12345678" and differs from
  // "12345678".
  return customerDigits(customer.phone) == customerDigits(text);
}

NewCustomer customerFromText(const QString& text) {
  const QString trimmed = text.trimmed();
  NewCustomer out;
  if (customerEmailLike(trimmed)) {
    out.email = trimmed.toLower();
    out.byEmail = true;
  } else if (customerPhoneLike(trimmed)) {
    out.phone = asciiDigits(trimmed);
  } else {
    // A bare name is flagged like an e-mail, which makes customerCard() show the phone field and
    // hide the e-mail one.
    out.name = trimmed;
    out.byEmail = true;
  }
  return out;
}

NewCustomer blankCustomerFrom(const QString& query) {
  const QString trimmed = query.trimmed();
  NewCustomer out;
  out.manual = true;
  if (customerPhoneLike(trimmed)) {
    out.phone = asciiDigits(trimmed);
  } else if (customerEmailLike(trimmed)) {
    out.email = trimmed.toLower();
  } else {
    out.name = trimmed;
  }
  return out;
}

CustomerLine customerLine(const api::CounterCustomerDto& customer) {
  CustomerLine out;
  // The first non-empty of name, phone and e-mail becomes the title. Without a name the phone or
  // e-mail therefore stands in the subtitle as well.
  for (const std::optional<QString>& title : {customer.name, customer.phone, customer.email}) {
    if (customerPresent(title).isEmpty()) continue;
    out.title = *title;
    break;
  }
  out.subtitle = customerJoined(customer.phone, customer.email);
  out.owes = customerOwes(customer.dueBalance);
  return out;
}

// ---- the search view ----------------------------------------------------------------------------

std::optional<QString> CustomerSearch::queryChanged(const QString& text) {
  // Returns the text to search for, or nothing when the query is too short for a search. In search
  // mode the previous results stay listed until an answer replaces them; otherwise they go, and
  // dropping the request keeps a late answer from bringing them back.
  query_ = text.trimmed();
  if (searchMode()) return query_;
  results_.clear();
  requests_.drop();
  searching_ = false;
  return std::nullopt;
}

LatestOnly::Ticket CustomerSearch::begin() {
  searching_ = true;
  return requests_.next();
}

bool CustomerSearch::answered(const LatestOnly::Ticket& request, const std::vector<api::CounterCustomerDto>& answer) {
  if (!request.current()) return false;
  const auto end = answer.size() > kCustomerResults ? answer.begin() + kCustomerResults : answer.end();
  results_.assign(answer.begin(), end);
  return true;
}

void CustomerSearch::ended(const LatestOnly::Ticket& request) {
  // An outdated search must not clear the flag, since a newer one may still be running.
  if (request.current()) searching_ = false;
}

void CustomerSearch::clear() {
  query_.clear();
  results_.clear();
  requests_.drop();
  searching_ = false;
}

const std::vector<api::CounterCustomerDto>& CustomerSearch::list() const {
  // Static because a reference is returned: a local empty list would be gone by the time the
  // caller reads it.
  static const std::vector<api::CounterCustomerDto> none;
  if (searchMode()) return results_;
  return recent_ ? *recent_ : none;
}

bool CustomerSearch::loading() const {
  // While a new search runs over earlier results, those stay visible and this is false.
  if (searchMode()) return searching_ && results_.empty();
  return !recent_.has_value();
}

bool CustomerSearch::addOffer() const {
  if (!searchMode() || loading()) return false;
  // A phone or e-mail is offered as new even beside other results, unless one of them already has
  // it. A name is offered only when nothing was found.
  if (customerPhoneLike(query_) || customerEmailLike(query_)) {
    for (const api::CounterCustomerDto& customer : results_) {
      if (customerSameKey(customer, query_)) return false;
    }
    return true;
  }
  return results_.empty();
}

CustomerSubmit CustomerSearch::submit() const {
  CustomerSubmit out;
  for (const api::CounterCustomerDto& customer : results_) {
    if (!customerSameKey(customer, query_)) continue;
    out.kind = CustomerSubmit::Kind::pick;
    out.pick = customer;
    return out;
  }
  if (results_.size() == 1) {
    out.kind = CustomerSubmit::Kind::pick;
    out.pick = results_.front();
    return out;
  }
  const bool contact = customerPhoneLike(query_) || customerEmailLike(query_);
  // A phone or e-mail can be added without waiting for the search. A name has to wait until the
  // search has ended with no results, or an existing customer could be entered twice.
  if (contact || (searchMode() && results_.empty() && !searching_)) {
    out.kind = CustomerSubmit::Kind::addNew;
    out.text = query_;
  }
  return out;
}

// ---- the service calls --------------------------------------------------------------------------

CustomerLookup::CustomerLookup(std::shared_ptr<Scheduler> scheduler, std::shared_ptr<api::AppPosClient> client,
                               std::function<void()> onChange)
    : client_(std::move(client)), changed_(std::move(onChange)), pause_(std::move(scheduler), kCustomerDebounce, {}) {}

void CustomerLookup::changed() const {
  if (changed_) changed_();
}

void CustomerLookup::loadRecent() {
  if (recentAsked_) return;
  // Set before the call, so a second loadRecent() does not ask again, neither while the first runs
  // nor after it failed.
  recentAsked_ = true;
  runDetached(fetchRecent(alive_.next()));
}

QCoro::Task<> CustomerLookup::fetchRecent(LatestOnly::Ticket alive) {
  // The copy keeps the client alive across the await, when this lookup may already be gone.
  const std::shared_ptr<api::AppPosClient> client = client_;
  std::vector<api::CounterCustomerDto> recent;
  try {
    recent = co_await apiCall(client->appPosCustomerSearch());
  } catch (const ApiProblem&) {
    // Shown as no recent customers.
  }
  if (!alive.current()) co_return;
  // Set after a failure too, with an empty list: loading() stays true until recent customers are
  // set.
  search_.setRecent(std::move(recent));
  changed();
}

void CustomerLookup::typed(const QString& text) {
  // Cancelled before anything else, so that the search waiting for the earlier text does not start
  // after the query has changed.
  pause_.cancel();
  const std::optional<QString> searchFor = search_.queryChanged(text);
  changed();
  if (!searchFor) return;
  pause_.schedule([this, wanted = *searchFor] { runDetached(fetchSearch(wanted)); });
}

void CustomerLookup::clear() {
  pause_.cancel();
  search_.clear();
  changed();
}

QCoro::Task<> CustomerLookup::fetchSearch(QString text) {
  // The ticket is taken before the await. From here on any newer search makes it outdated,
  // whichever answer comes first.
  const LatestOnly::Ticket request = search_.begin();
  changed();
  const std::shared_ptr<api::AppPosClient> client = client_;
  api::AppPosCustomerSearchQuery params;
  params.q = text;
  std::optional<std::vector<api::CounterCustomerDto>> answer;
  try {
    answer = co_await apiCall(client->appPosCustomerSearch(params));
  } catch (const ApiProblem&) {
    // A failed search shows nothing new: the list keeps the previous answer.
  }
  // Outdated by a newer search or a cleared query, or the lookup is gone: nothing to change.
  if (!request.current()) co_return;
  // Results first, then the flag, then one notice: listeners never see the search ended with its
  // answer still missing.
  if (answer) search_.answered(request, *answer);
  search_.ended(request);
  changed();
}

// ---- the customer view --------------------------------------------------------------------------

std::optional<CustomerCard> customerCard(const CartState& cart) {
  CustomerCard out;
  // A picked customer wins over a typed one.
  if (cart.customer) {
    const api::CounterCustomerDto& picked = *cart.customer;
    QString heading = customerPresent(picked.name);
    if (heading.isEmpty()) heading = customerPresent(picked.phone);
    if (heading.isEmpty()) heading = customerPresent(picked.email);
    out.heading = heading;
    out.contact = customerJoined(picked.phone, picked.email);
    out.owes = customerOwes(picked.dueBalance);
    return out;
  }
  if (!cart.newCustomer) return std::nullopt;
  const NewCustomer& typed = *cart.newCustomer;
  if (!typed.name.isEmpty()) out.heading = typed.name;
  out.contact = customerJoined(typed.phone, typed.email);
  out.typedIn = true;
  // Offers the contact that was not typed: a customer entered by phone gets the e-mail field, one
  // entered by e-mail or name the phone field, and a manual one both.
  out.showPhone = typed.manual || typed.byEmail;
  out.showEmail = typed.manual || !typed.byEmail;
  return out;
}

CustomerChecks customerChecks(const std::optional<NewCustomer>& customer, const QString& name, const QString& phone,
                              const QString& email) {
  CustomerChecks out;
  // Only the name is required; an empty phone or e-mail passes. Without a customer the e-mail is
  // not checked at all.
  out.nameMissing = name.trimmed().isEmpty();
  const QString phoneText = phone.trimmed();
  out.phoneBad = !phoneText.isEmpty() && !customerPhoneLike(phoneText);
  const QString emailText = email.trimmed();
  // No e-mail field is shown for a customer keyed by e-mail or name.
  const bool emailShown = customer && !(customer->byEmail && !customer->manual);
  out.emailBad = emailShown && !emailText.isEmpty() && !customerEmailLike(emailText);
  return out;
}

// Trims the ends only; spaces inside the number stay, as customerPhoneLike() accepts them.
QString customerPhoneInput(const QString& text) { return asciiDigits(text.trimmed()); }

QString customerEmailInput(const QString& text) { return text.trimmed().toLower(); }

}  // namespace ivrelt
