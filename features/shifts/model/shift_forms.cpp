/*
 * Turns what the shift and register dialogs hold as text into request bodies, wraps those bodies
 * as keyed POST requests, and says how the answer of a write is read back. The body() of a shift
 * form gives nothing until its input parses, so a dialog gets a complete body or none.
 * ShiftCommands keeps one client and hands out KeyedWrite recipes: how to send, how to tell a
 * readable answer, and how to read the stored record again. runNoSale only orders two callables
 * given to it, the drawer before the record.
 */
#include "features/shifts/model/shift_forms.h"

#include <exception>
#include <utility>

#include "core/api/api_problem.h"
#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/contact.h"
#include "core/providers.h"
#include "features/printing/public/cash_drawer.h"

namespace ivrelt {

namespace {

// The amount goes out as the parsed decimal's own text, not as the user typed it.
api::OpenSessionDto openBody(const Decimal& amount, std::optional<QString> note) {
  api::OpenSessionDto body;
  body.openingFloat = amount.toString();
  body.note = std::move(note);
  return body;
}

// The client by value: it outlives the commands of a dialog that went.
QCoro::Task<api::SessionDetailDto> readSession(std::shared_ptr<api::AppPosClient> client, QString sessionId) {
  co_return co_await apiCall(client->appPosSession(sessionId));
}

}  // namespace

QValidator::State ShiftAmountValidator::validate(QString& input, int& pos) const {
  // Each Bengali digit is one UTF-16 unit, as is its Latin one: the cursor stays put.
  input = asciiDigits(input);
  // `input` is a reference, so the converted digits land in the field itself. The base rule has to
  // run after that, to judge the text that the field will really hold.
  return MoneyValidator::validate(input, pos);
}

// "  late  " gives "late"; "   " gives no note at all rather than an empty one.
std::optional<QString> noteOf(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

bool OpenShiftForm::canOpen() const { return parseInput(amountText).has_value(); }

std::optional<api::OpenSessionDto> OpenShiftForm::body() const {
  const std::optional<Decimal> amount = parseInput(amountText);
  if (!amount) return std::nullopt;
  return openBody(*amount, noteOf(noteText));
}

bool CashMovementForm::ready() const {
  // An unreadable amount falls back to zero, so the one comparison below refuses empty,
  // unreadable, zero and negative input alike.
  const Decimal amount = parseInput(amountText).value_or(Decimal());
  return amount > Decimal() && !reasonText.trimmed().isEmpty();
}

std::optional<api::CashMovementInputDto> CashMovementForm::body() const {
  if (!ready()) return std::nullopt;
  api::CashMovementInputDto body;
  body.type = kind;
  // Dereferencing is sound only after ready(): it has parsed the same text and found it above
  // zero, which the fallback value can't be.
  body.amount = parseInput(amountText)->toString();
  body.reason = reasonText.trimmed();
  return body;
}

std::optional<Decimal> CloseShiftForm::counted() const { return parseInput(countedText); }

std::optional<api::CloseSessionDto> CloseShiftForm::body() const {
  const std::optional<Decimal> amount = counted();
  if (!amount) return std::nullopt;
  api::CloseSessionDto body;
  body.countedCash = amount->toString();
  body.note = noteOf(noteText);
  return body;
}

RegisterForm::RegisterForm(std::optional<api::PosRegisterDto> editing) : editing_(std::move(editing)) {
  // When adding, the location stays unset, which is what lets offer() pick one. When editing, the
  // register's own location is kept, even if it is inactive and so not in the list that offer()
  // returns.
  if (editing_) {
    nameText = editing_->name;
    locationId = editing_->locationId;
  }
}

// Filters the list and may also set locationId as a side effect. With A (default, inactive), B
// (active) and C (default, active) it returns B and C and picks C. With no active location it
// returns an empty list and picks nothing, so canSave() stays false unless a location was set
// before.
std::vector<api::LocationDto> RegisterForm::offer(const std::vector<api::LocationDto>& all) {
  std::vector<api::LocationDto> active;
  for (const api::LocationDto& location : all) {
    if (location.isActive) active.push_back(location);
  }
  if (!locationId && !active.empty()) {
    // Points into `active`, which must not grow or shrink until the id has been copied out below.
    const api::LocationDto* chosen = &active.front();
    for (const api::LocationDto& location : active) {
      if (location.isDefault) {
        chosen = &location;
        break;
      }
    }
    locationId = chosen->id;
  }
  return active;
}

bool RegisterForm::canSave() const { return !nameText.trimmed().isEmpty() && locationId && !locationId->isEmpty(); }

api::CreatePosRegisterDto RegisterForm::createBody() const {
  api::CreatePosRegisterDto body;
  body.name = nameText.trimmed();
  // The fallback is reached only without a location, which canSave() rules out; check that before
  // building the body.
  body.locationId = locationId.value_or(QString());
  return body;
}

api::UpdatePosRegisterDto RegisterForm::updateBody() const {
  api::UpdatePosRegisterDto body;
  body.name = nameText.trimmed();
  body.locationId = locationId;
  return body;
}

QCoro::Task<api::PosRegisterDto> sendRegisterChange(std::shared_ptr<api::AppPosClient> client, QString registerId,
                                                    api::UpdatePosRegisterDto body) {
  co_return co_await apiCall(client->appShopUpdateRegister(registerId, body));
}

namespace {

// `base` must end with a slash, as only the one between id and action is added here: the registers
// base with "open" gives ".../registers/", the id's segment, then "/open".
KeyedRequest shiftRequest(const char* base, const QString& id, const char* action, const Json& body) {
  return KeyedRequest{"POST",
                      QLatin1String(base) + api::detail::pathSegment(id) + QLatin1Char('/') + QLatin1String(action),
                      writeBody(body)};
}

// Turns the typed shift back into JSON, so that a shift read again has the form sessionOf() takes,
// just like the direct answer of a write.
QCoro::Task<Json> sessionRecord(std::shared_ptr<api::AppPosClient> client, QString sessionId) {
  const api::SessionDetailDto shift = co_await readSession(std::move(client), std::move(sessionId));
  co_return shift.toJson();
}

}  // namespace

KeyedRequest openShiftRequest(const QString& registerId, const api::OpenSessionDto& body) {
  return shiftRequest("/api/v1/app/pos/registers/", registerId, "open", body.toJson());
}

KeyedRequest cashMovementRequest(const QString& sessionId, const api::CashMovementInputDto& body) {
  return shiftRequest("/api/v1/app/pos/sessions/", sessionId, "cash", body.toJson());
}

KeyedRequest closeShiftRequest(const QString& sessionId, const api::CloseSessionDto& body) {
  return shiftRequest("/api/v1/app/pos/sessions/", sessionId, "close", body.toJson());
}

// A new register has no id to put in the path, so this one can't go through shiftRequest().
KeyedRequest newRegisterRequest(const api::CreatePosRegisterDto& body) {
  return KeyedRequest{"POST", QStringLiteral("/api/v1/app/pos/registers"), writeBody(body.toJson())};
}

KeyedRequest noSaleRequest(const QString& registerId, const QString& reason) {
  api::NoSaleInputDto body;
  body.reason = reason.trimmed();
  return shiftRequest("/api/v1/app/pos/registers/", registerId, "no-sale", body.toJson());
}

// Whatever the parser throws becomes "none". sessionWrite() uses the same function as its test of
// an answer, so an answer counts as readable exactly when this can parse it.
std::optional<api::SessionDetailDto> sessionOf(const Json& record) {
  try {
    return api::SessionDetailDto::fromJson(record);
  } catch (...) {
    return std::nullopt;
  }
}

KeyedWrite ShiftCommands::sessionWrite(std::optional<QString> sessionId) const {
  KeyedWrite write;
  write.send = keyedSender(client_->httpClient());
  write.readable = [](const Json& answer) { return sessionOf(answer).has_value(); };
  // The client and id are captured by copy, so the recipe doesn't depend on this ShiftCommands
  // staying alive. The lambda is no coroutine itself: it passes its captures as arguments to one,
  // which owns them in its own frame. With a co_await in here, the captures would have to outlive
  // the wait.
  write.fetch = [client = client_, sessionId](std::optional<QString> named) -> QCoro::Task<Json> {
    // The id named by the refusal wins: named "s2" with sessionId "s1" reads s2.
    const std::optional<QString> id = named ? named : sessionId;
    if (!id) throw ApiProblem(ApiProblemKind::unknown, ApiProblemFields{});
    return sessionRecord(client, *id);
  };
  return write;
}

namespace {

std::optional<api::PosRegisterDto> registerOf(const Json& record) {
  try {
    return api::PosRegisterDto::fromJson(record);
  } catch (...) {
    return std::nullopt;
  }
}

// Searches the register list for the id. Without a match the result is an empty object, not an
// exception, so the reader of the record has to tell the two apart.
QCoro::Task<Json> registerRecord(std::shared_ptr<api::AppPosClient> client, QString registerId) {
  const std::vector<api::PosRegisterDto> all = co_await apiCall(client->appPosRegisterList());
  for (const api::PosRegisterDto& reg : all)
    if (reg.id == registerId) co_return reg.toJson();
  co_return Json::object();
}

}  // namespace

KeyedWrite ShiftCommands::registerWrite() const {
  KeyedWrite write;
  write.send = keyedSender(client_->httpClient());
  write.readable = [](const Json& answer) { return registerOf(answer).has_value(); };
  write.fetch = [client = client_](std::optional<QString> named) -> QCoro::Task<Json> {
    // Unlike sessionWrite() there is no id to fall back on, since the register is only now being
    // created.
    if (!named) throw ApiProblem(ApiProblemKind::unknown, ApiProblemFields{});
    return registerRecord(client, *named);
  };
  return write;
}

KeyedWrite ShiftCommands::noSaleWrite() const {
  KeyedWrite write;
  // Neither `readable` nor `fetch` is set, because the answer is ignored and there is no record to
  // read again.
  write.send = keyedSender(client_->httpClient(), KeyedAnswer::ignored);
  return write;
}

ShiftCommands::ShiftCommands(ProviderContainer& container) : client_(container.read(posApiProvider)) {}

QCoro::Task<api::SessionDetailDto> ShiftCommands::session(QString sessionId) const {
  return readSession(client_, std::move(sessionId));
}

QCoro::Task<api::PosRegisterDto> ShiftCommands::changeRegister(QString registerId,
                                                               api::UpdatePosRegisterDto body) const {
  return sendRegisterChange(client_, std::move(registerId), std::move(body));
}

// The arguments are taken by value because they must last across both waits. Only the drawer's
// failures are caught here; an exception from `record` reaches the awaiting caller.
QCoro::Task<NoSaleOutcome> runNoSale(DrawerKick kick, NoSaleRecord record, bool offline, QString registerId,
                                     QString reason, PosStrings strings) {
  NoSaleOutcome outcome;
  // A blank reason ends with done false and no error, before the drawer is touched.
  if (reason.trimmed().isEmpty()) co_return outcome;
  std::optional<QString> drawerError;
  try {
    co_await kick();
  } catch (const DrawerNotConfigured&) {
    drawerError = strings("drawer.err.none");
  } catch (const std::exception& e) {
    drawerError = strings("desk.drawer.failed", {{QStringLiteral("error"), QString::fromUtf8(e.what())}});
  }
  if (drawerError) {
    outcome.error = drawerError;
    co_return outcome;
  }
  if (!offline) {
    // False leaves `done` false with `error` empty: that field is for the drawer alone.
    const bool stored = co_await record(noSaleRequest(registerId, reason));
    outcome.done = stored;
    co_return outcome;
  }
  // Offline, the drawer having opened is enough to count as done.
  outcome.done = true;
  co_return outcome;
}

}  // namespace ivrelt

#include "moc_shift_forms.cpp"
