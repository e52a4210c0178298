/*
 * Turns the payment and correction forms into judged amounts, request bodies and keyed requests,
 * and words the result. A payment form begins in duePayStart, is judged by duePayCheck and goes
 * out through duePayRequest; a correction takes the same path through dueAdjustReady and
 * dueAdjustRequest. Both share dueKeyedWrite for sending, and dueBalanceOf reads the balance from
 * what comes back. The functions keep no state between calls, so the caller must make the check
 * before it builds a request.
 */
#include "features/dues/model/due_writes.h"

#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/money_input.h"
#include "core/money/money.h"

namespace ivrelt {

namespace {

QString duePath(const QString& customerId, const char* tail) {
  return QStringLiteral("/api/v1/app/pos/dues/") + api::detail::pathSegment(customerId) + QString::fromLatin1(tail);
}

bool dueAbove0(const Decimal& value) { return !value.isZero() && !value.isNegative(); }

// Text of blanks alone counts as missing, so a name of spaces falls through to the phone. Empty
// when neither has text; the callers then put in their own word for a customer.
QString duePayerName(const api::DueCustomerDto& customer) {
  if (customer.name && !customer.name->trimmed().isEmpty()) return *customer.name;
  if (customer.phone && !customer.phone->trimmed().isEmpty()) return *customer.phone;
  return QString();
}

}  // namespace

std::vector<DueDrawer> dueDrawers(const PosContext& context) {
  std::vector<DueDrawer> out;
  for (const api::PosRegisterDto& r : context.registers)
    if (r.openSession) out.push_back({r.id, r.name});
  return out;
}

DuePayForm duePayStart(const std::vector<DueDrawer>& drawers) {
  DuePayForm form;
  if (drawers.empty()) {
    form.method = api::DuePaymentInputDtoMethod::bkash;
  } else {
    form.method = api::DuePaymentInputDtoMethod::cash;
    form.registerId = drawers.front().id;
  }
  return form;
}

// Walks valuesDefined() and drops cash alone when there is no drawer, so a method added there
// appears here without a change.
std::vector<api::DuePaymentInputDtoMethod> dueMethodChoices(bool withDrawers) {
  std::vector<api::DuePaymentInputDtoMethod> out;
  for (const api::DuePaymentInputDtoMethod& m : api::DuePaymentInputDtoMethod::valuesDefined())
    if (m != api::DuePaymentInputDtoMethod::cash || withDrawers) out.push_back(m);
  return out;
}

QString dueMethodValue(api::DuePaymentInputDtoMethod method) {
  return QString::fromStdString(method.toJson().get<std::string>());
}

QString dueMethodLabel(const PosStrings& strings, api::DuePaymentInputDtoMethod method) {
  return strings.tender(dueMethodValue(method));
}

// An amount that does not parse leaves both flags false, so the dialog shows no "too much" for an
// empty field. Paying exactly what is owed is allowed: against 1250.00, an amount of 1250 can be
// received, while 1300 sets tooMuch. Cash also needs a drawer.
DuePayCheck duePayCheck(const DuePayForm& form, const QString& dueBalance) {
  DuePayCheck check;
  check.owed = parseMoney(dueBalance);
  check.amount = parseInput(form.amount);
  check.tooMuch = check.amount && *check.amount > check.owed;
  const bool drawerKnown = form.method != api::DuePaymentInputDtoMethod::cash || form.registerId.has_value();
  check.canReceive = check.amount && dueAbove0(*check.amount) && !check.tooMuch && drawerKnown;
  return check;
}

QString dueAllOfIt(const QString& dueBalance) { return parseMoney(dueBalance).toString(); }

api::DuePaymentInputDto duePayBody(const DuePayForm& form) {
  api::DuePaymentInputDto body;
  // Text that does not parse becomes a zero amount here rather than an error, which is why
  // duePayCheck has to come first.
  body.amount = parseInput(form.amount).value_or(Decimal()).toString();
  body.method = form.method;
  const QString note = form.note.trimmed();
  if (!note.isEmpty()) body.note = note;
  // The form may still carry a drawer from before the method was switched, so it is copied for
  // cash alone.
  if (form.method == api::DuePaymentInputDtoMethod::cash) body.registerId = form.registerId;
  return body;
}

KeyedRequest duePayRequest(const QString& customerId, const DuePayForm& form) {
  return KeyedRequest{"POST", duePath(customerId, "/payments"), writeBody(duePayBody(form).toJson())};
}

QString duePayTitle(const PosStrings& strings, const api::DueCustomerDto& customer) {
  const QString name = duePayerName(customer);
  return strings("duePay.title", {{QStringLiteral("name"), name.isEmpty() ? strings("duePay.customer") : name}});
}

QString duePayDone(const PosStrings& strings, const api::DueCustomerDto& customer, const Decimal& received,
                   const QString& newBalance, const QString& currency) {
  const Decimal left = parseMoney(newBalance);
  // The new balance decides the wording, not the amount received: 500 received with 0 left reads
  // as paid off, with 750 left it names both figures.
  if (left.isZero()) {
    const QString name = duePayerName(customer);
    return strings("duePay.paidOff", {{QStringLiteral("name"), name.isEmpty() ? strings("duePay.theCustomer") : name}});
  }
  return strings("duePay.received", {{QStringLiteral("amount"), money(received, currency)},
                                     {QStringLiteral("left"), money(left, currency)}});
}

KeyedWrite dueKeyedWrite(std::shared_ptr<api::AppPosClient> client, const QString& customerId) {
  KeyedWrite write;
  write.send = keyedSender(client->httpClient());
  // An answer without a text "dueBalance" does not count as readable.
  write.readable = [](const Json& answer) { return dueBalanceOf(answer).has_value(); };
  write.fetch = [client, customerId](std::optional<QString>) -> QCoro::Task<Json> {
    // Page 1 is enough, since only the customer's balance is read from the ledger and not its
    // entries.
    const api::DueLedgerDto ledger = co_await apiCall(client->appPosDueLedger(customerId, QStringLiteral("1")));
    // Shaped like the answer of a write, so dueBalanceOf can read either one.
    co_return Json{{"dueBalance", ledger.customer.dueBalance.toStdString()}};
  };
  return write;
}

std::optional<QString> dueBalanceOf(const Json& record) {
  // The type is tested before get<std::string>(), which throws on a number or a null.
  if (!record.is_object() || !record.contains("dueBalance") || !record["dueBalance"].is_string()) return std::nullopt;
  return QString::fromStdString(record["dueBalance"].get<std::string>());
}

std::optional<Decimal> dueAdjustAmount(const DueAdjustForm& form) {
  const std::optional<Decimal> amount = parseMoneyInput(form.amount);
  if (!amount || !dueAbove0(*amount)) return std::nullopt;
  return amount;
}

bool dueAdjustReady(const DueAdjustForm& form) {
  return dueAdjustAmount(form).has_value() && !form.reason.trimmed().isEmpty();
}

api::DueAdjustInputDto dueAdjustBody(const DueAdjustForm& form) {
  const Decimal amount = dueAdjustAmount(form).value_or(Decimal());
  api::DueAdjustInputDto body;
  // The form holds an amount above 0 and the direction apart; the sign is made here. 50 with add
  // false is sent as -50, with add true as 50.
  body.amount = (form.add ? amount : -amount).toString();
  body.note = form.reason.trimmed();
  return body;
}

KeyedRequest dueAdjustRequest(const QString& customerId, const DueAdjustForm& form) {
  return KeyedRequest{"POST", duePath(customerId, "/adjust"), writeBody(dueAdjustBody(form).toJson())};
}

}  // namespace ivrelt
