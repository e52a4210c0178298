/*
 * Turns a bill and its tender figures into one stored request, posts or queues it under a single
 * key, and reports a result or a banner problem. submit() keeps runs from overlapping and hands
 * over to attempt(), which finds the SentPayment stored under the key or builds and stores one,
 * has the till record the key, and then sends. From there on the mode, figures and body come from
 * that record, not from the panel. The answer is sorted into accepted, key already used,
 * unreachable or refused. Before settling, attempt() checks that the same till and tenant are
 * still shown.
 */
#include "features/till/model/payment_submission.h"

#include "features/printing/public/receipt_printing.h"

#include <chrono>

#include "core/api/endpoint_support.h"
#include "core/api/interceptors/request_id_interceptor.h"
#include "core/api/interceptors/tenant_interceptor.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/form/opening_key.h"
#include "core/providers.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/till/model/bill_math.h"
#include "features/till/model/bill_panel_model.h"
#include "features/till/model/pay_panel_model.h"
#include "features/till/model/provisional_receipt.h"
#include "features/till/model/sale_queue.h"
#include "features/till/model/till_controller.h"

namespace ivrelt {

namespace {

// Turns an empty string into an unset field. The callers trim first, so a note of blanks alone
// counts as no note.
std::optional<QString> presentText(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

std::optional<api::SaleCustomerInputDto> customerBlock(const CartState& cart) {
  if (!cart.newCustomer) return std::nullopt;
  api::SaleCustomerInputDto block;
  block.phone = presentText(cart.newCustomer->phone.trimmed());
  block.email = presentText(cart.newCustomer->email.trimmed().toLower());
  block.name = presentText(cart.newCustomer->name.trimmed());
  return block;
}

std::optional<api::SaleDiscountInputDto> discountInputOf(const CartState& cart) {
  if (!cart.discount) return std::nullopt;
  return toDto(*cart.discount);
}

// Two decimals even for round amounts: 12.5 reads "12.50".
QString fixed2(const Decimal& value) { return round2(value).toStringFixed(2); }

DoneInfo saleDoneOf(const std::optional<api::SaleResultDto>& result, const PayMath& pay) {
  DoneInfo done;
  done.kind = DoneKind::sale;
  if (result) {
    done.orderId = result->orderId;
    done.orderNumber = result->orderNumber;
    done.total = result->grandTotal;
    done.change = result->change;
    done.due = result->due;
    done.dueBalance = result->customerDueBalance;
  } else {
    // The service has the sale but its answer could not be read: the panel's own figures.
    done.total = plain(pay.total());
    done.change = plain(pay.change());
    done.due = plain(pay.dueAmount());
  }
  return done;
}

// An addition's and an exchange's answers share these fields.
template <class Result>
DoneInfo changedSaleDoneOf(const Result& r, DoneKind kind) {
  DoneInfo done;
  done.kind = kind;
  done.orderId = r.orderId;
  done.orderNumber = r.orderNumber;
  done.total = r.grandTotal;
  done.change = r.change;
  done.due = r.due;
  done.dueBalance = r.customerDueBalance;
  return done;
}

DoneInfo additionDoneOf(const api::AddToSaleResultDto& r) { return changedSaleDoneOf(r, DoneKind::added); }

// The shared fields do not include the refund, so it is added here; the done info of an addition
// keeps its default refund.
DoneInfo exchangeDoneOf(const api::ExchangeResultDto& r) {
  DoneInfo done = changedSaleDoneOf(r, DoneKind::exchange);
  done.refund = r.refund;
  return done;
}

// None when the context does not list the register; the receipt is then made without a register
// name.
std::optional<QString> registerNameOf(const PosContext& context, const QString& registerId) {
  for (const auto& r : context.registers)
    if (r.id == registerId) return r.name;
  return std::nullopt;
}

// The done panel prints the receipt it is given: for a queued sale, the one made here.
DoneInfo queuedDoneOf(const PayMath& pay, const QString& key, const CartState& cart, const QDateTime& soldAt,
                      const PosContext* context, const QString& registerId) {
  DoneInfo done;
  done.kind = DoneKind::queued;
  done.total = fixed2(pay.total());
  done.change = fixed2(pay.change());
  done.due = QStringLiteral("0");
  // Derived from the key just as the receipt's order number is, so the done panel and the printed
  // slip show the same number.
  done.localNumber = localNumberOf(key);
  // Without a counter context there is no shop name, currency or receipt settings to print from,
  // so the result carries the figures and the local number but no receipt.
  if (context) {
    done.receipt = provisionalReceipt(cart, pay.change(), soldAt, *context, key, registerNameOf(*context, registerId),
                                      tenders(pay), pay.total());
  }
  return done;
}

// Wraps a local message as an ApiProblem, so checks made on the device reach the panel through the
// same field as a refusal by the service.
ApiProblem bannerProblem(const QString& text) {
  ApiProblemFields fields;
  fields.messages = QStringList{text};
  return ApiProblem(ApiProblemKind::unknown, fields);
}

PaymentOutcome withProblem(const ApiProblem& problem) {
  PaymentOutcome out;
  out.problem = problem;
  return out;
}

PaymentOutcome withDone(const DoneInfo& done, bool cash) {
  PaymentOutcome out;
  out.done = done;
  out.cash = cash;
  return out;
}

}  // namespace

// The stored key is reused while the bill has lines and the done panel is not showing. Once it is
// showing, the key belongs to a finished payment, and attempt() would find that payment's record
// and send it again instead of the new bill.
QString payKeyFor(const TillState& state) {
  if (state.payKey && !state.cart.lines.isEmpty() && state.panel != TillPanel::done) return *state.payKey;
  return OpeningKey().value();
}

std::vector<api::TenderInputDto> tenderInputs(const QList<TenderRecord>& records) {
  std::vector<api::TenderInputDto> out;
  for (const TenderRecord& r : records) {
    api::TenderInputDto t;
    t.tender = api::TenderInputDtoTender::fromJson(r.tender);
    // Passed on as decimal text, so no floating-point step can alter the amount.
    t.amount = api::DecimalNumber(r.amount.toString());
    t.reference = r.reference;
    out.push_back(t);
  }
  return out;
}

// A cash row left at zero does not count: CASH 0 beside CARD 50 gives false, so the drawer has no
// reason to open.
bool paidInCash(const QList<TenderRecord>& records) {
  for (const TenderRecord& r : records)
    if (r.tender == QStringLiteral("CASH") && r.amount > Decimal()) return true;
  return false;
}

api::SaleInputDto saleRequest(const CartState& cart, const QList<TenderRecord>& tenders, const QString& registerId,
                              const QDateTime& soldAt) {
  api::SaleInputDto sale;
  sale.registerId = registerId;
  sale.lines = toSaleLines(cart);
  sale.tenders = tenderInputs(tenders);
  sale.discount = discountInputOf(cart);
  if (cart.customer) sale.customerId = cart.customer->id;
  sale.customer = customerBlock(cart);
  if (cart.quotation) sale.quotationId = cart.quotation->id;
  sale.note = presentText(cart.note.trimmed());
  // Exactly one of the two dates is set: a back-dated bill sends its bill date and no moment of
  // sale, any other bill sends the moment in UTC with milliseconds.
  if (cart.billDate) {
    sale.billDate = cart.billDate;
  } else {
    sale.soldAt = soldAt.toUTC().toString(Qt::ISODateWithMs);
  }
  return sale;
}

api::ExchangeInputDto exchangeRequest(const CartState& cart, const ExchangeDraft& draft,
                                      const QList<TenderRecord>& tenders, const QString& registerId,
                                      const Decimal& refund, const QString& refundTender) {
  api::ExchangeInputDto x;
  x.registerId = registerId;
  x.lines = toSaleLines(cart);
  x.tenders = tenderInputs(tenders);
  x.fromOrderId = draft.fromOrderId;
  for (const ExchangeReturn& r : draft.returns) {
    api::ReturnLineInputDto line;
    line.orderItemId = r.orderItemId;
    line.quantity = r.quantity;
    if (!r.serials.isEmpty()) line.serials = std::vector<QString>(r.serials.begin(), r.serials.end());
    x.returns.push_back(line);
  }
  x.restock = draft.restock;
  x.reason = draft.reason;
  x.discount = discountInputOf(cart);
  if (cart.customer) x.customerId = cart.customer->id;
  x.customer = customerBlock(cart);
  x.note = presentText(cart.note.trimmed());
  // Set only when money goes back. refundsInCash() later reads this field from the stored body, so
  // the two must agree on its name and on the "CASH" value.
  if (refund > Decimal()) x.refundTender = api::ExchangeInputDtoRefundTender::fromJson(refundTender);
  return x;
}

// Names neither a customer nor the order being added to: the order id is part of the path that
// sentPaymentOf() builds.
api::AddToSaleInputDto additionRequest(const CartState& cart, const QList<TenderRecord>& tenders,
                                       const QString& registerId) {
  api::AddToSaleInputDto a;
  a.registerId = registerId;
  a.lines = toSaleLines(cart);
  a.tenders = tenderInputs(tenders);
  a.discount = discountInputOf(cart);
  a.note = presentText(cart.note.trimmed());
  return a;
}

// A picked customer with an empty name falls through to the typed contact and then to the count.
// The count is of lines, not pieces: one line of five pieces gets the single-item label.
QString queueLabel(const CartState& cart, const PosStrings& strings) {
  if (cart.customer && cart.customer->name && !cart.customer->name->isEmpty()) return *cart.customer->name;
  if (cart.newCustomer && !cart.newCustomer->contact().isEmpty()) return cart.newCustomer->contact();
  if (cart.lines.size() == 1) return strings("bill.item");
  return strings("bill.items", {{QStringLiteral("count"), QString::number(cart.lines.size())}});
}

namespace {

// These words are written into stored records and compared again when one is read back, so
// renaming one would leave earlier records matching no mode.
const QString kSaleMode = QStringLiteral("sale");
const QString kExchangeMode = QStringLiteral("exchange");
const QString kAdditionMode = QStringLiteral("addition");

Json rowJson(const TenderRow& row) {
  return Json{{"id", row.id},
              {"tender", row.tender.toStdString()},
              {"amount", row.amount.toStdString()},
              {"reference", row.reference.toStdString()}};
}

// Reads what rowJson() wrote. A missing field or a wrong type throws here, which
// SentPayment::fromJson() catches to reject the whole record.
TenderRow rowOf(const Json& j) {
  TenderRow row;
  row.id = j.at("id").get<int>();
  row.tender = QString::fromStdString(j.at("tender").get<std::string>());
  row.amount = QString::fromStdString(j.at("amount").get<std::string>());
  row.reference = QString::fromStdString(j.at("reference").get<std::string>());
  return row;
}

QString submissionText(const Json& j, const char* key) { return QString::fromStdString(j.at(key).get<std::string>()); }

// A missing entry, broken JSON and a record lacking a field all count as no earlier payment, and
// attempt() then builds one from the current bill. The `false` argument makes a parse error return
// a discarded value instead of throwing.
std::optional<SentPayment> readSent(const std::optional<CachedJson>& entry) {
  if (!entry) return std::nullopt;
  const Json json = Json::parse(entry->json.toStdString(), nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  return SentPayment::fromJson(json);
}

template <class Result>
std::optional<Result> readAnswer(const std::optional<Json>& answer) {
  if (!answer) return std::nullopt;
  // The service has already accepted the payment at this point, so a body that does not parse must
  // not surface as a failure; the caller falls back to the figures sent.
  try {
    return Result::fromJson(*answer);
  } catch (...) {
    return std::nullopt;
  }
}

// The service has the payment but its answer could not be read: the figures that were sent.
DoneInfo sentDoneOf(const QString& mode, const PayMath& pay) {
  // The order id and number stay unset, since nothing readable supplied them. Only an exchange can
  // show a refund; the other modes give "0".
  DoneInfo done;
  done.kind = mode == kExchangeMode ? DoneKind::exchange : mode == kAdditionMode ? DoneKind::added : DoneKind::sale;
  done.total = plain(pay.total());
  done.change = plain(pay.change());
  done.due = plain(pay.dueAmount());
  done.refund = mode == kExchangeMode ? plain(pay.refund()) : QStringLiteral("0");
  return done;
}

// The mode picks the type to read the answer as. Any answer that is absent or unreadable drops to
// the last line, so an accepted payment still yields a result.
DoneInfo answeredDoneOf(const QString& mode, const std::optional<Json>& answer, const PayMath& pay) {
  if (mode == kAdditionMode) {
    if (const auto r = readAnswer<api::AddToSaleResultDto>(answer)) return additionDoneOf(*r);
  } else if (mode == kExchangeMode) {
    if (const auto r = readAnswer<api::ExchangeResultDto>(answer)) return exchangeDoneOf(*r);
  } else if (const auto r = readAnswer<api::SaleResultDto>(answer)) {
    return saleDoneOf(r, pay);
  }
  return sentDoneOf(mode, pay);
}

// Replaces the id, number and total with the service's own. Change and due stay as sent, and the
// customer's balance is touched only when the detail has one.
void takeSaleDetail(DoneInfo& done, const api::SaleDetailDto& sale) {
  done.orderId = sale.id;
  done.orderNumber = sale.orderNumber;
  done.total = sale.grandTotal;
  if (sale.customerDueBalance) done.dueBalance = *sale.customerDueBalance;
}

// An error gives none even if an earlier value is still held. attempt() then skips the discount
// cap check and queues a sale without a receipt.
std::optional<PosContext> contextOf(const AsyncValue<PosContext>& value) {
  if (value.hasError() || !value.valueOrPrevious()) return std::nullopt;
  return *value.valueOrPrevious();
}

// Pins the lookup to the tenant the payment began with, as the user may have switched shops while
// the post was under way.
net::RequestExtras tenantExtras(const QString& tenantId) {
  net::RequestExtras extras;
  extras.other.insert(QString::fromLatin1(api::TenantInterceptor::kTenantExtra), tenantId);
  return extras;
}

PaymentOutcome nothingHere() { return PaymentOutcome{}; }

QString labelledCap(const PosStrings& strings, int cap) {
  return strings("line.capped", {{QStringLiteral("cap"), QString::number(cap)}});
}

}  // namespace

bool refundsInCash(const SentPayment& sent) {
  if (sent.mode != kExchangeMode || !(sent.pay().refund() > Decimal())) return false;
  // The tender as it went out: a retry after a restart sends these same bytes.
  const Json body = Json::parse(sent.body.toStdString(), nullptr, false);
  // A body that fails to parse is not an object, so the check in front keeps value() from throwing
  // and the answer is simply no. A body without the field reads as an empty string, also no.
  return body.is_object() && body.value("refundTender", std::string()) == "CASH";
}

// The field names must match those in fromJson(). The body is stored as text, not as nested JSON,
// because parsing and dumping it again could change its bytes; amounts are stored as decimal text
// for exactness.
Json SentPayment::toJson() const {
  Json rowsJson = Json::array();
  for (const TenderRow& r : rows) rowsJson.push_back(rowJson(r));
  return Json{{"mode", mode.toStdString()},
              {"path", path.toStdString()},
              {"body", body.toStdString()},
              {"registerId", registerId.toStdString()},
              {"total", total.toString().toStdString()},
              {"credit", credit.toString().toStdString()},
              {"rows", rowsJson},
              {"soldAt", soldAt.toUTC().toString(Qt::ISODateWithMs).toStdString()},
              {"backDated", backDated},
              {"cart", cart.toJson()}};
}

// at() throws on a missing field and get() on a wrong type; the catch turns either into none, so
// callers need no handling of their own.
std::optional<SentPayment> SentPayment::fromJson(const Json& json) {
  try {
    SentPayment p;
    p.mode = submissionText(json, "mode");
    p.path = submissionText(json, "path");
    p.body = submissionText(json, "body");
    p.registerId = submissionText(json, "registerId");
    p.total = Decimal::parse(submissionText(json, "total")).value_or(Decimal());
    p.credit = Decimal::parse(submissionText(json, "credit")).value_or(Decimal());
    for (const Json& r : json.at("rows")) p.rows.append(rowOf(r));
    p.soldAt = QDateTime::fromString(submissionText(json, "soldAt"), Qt::ISODateWithMs);
    p.backDated = json.at("backDated").get<bool>();
    p.cart = CartState::fromJson(json.at("cart"));
    return p;
  } catch (...) {
    return std::nullopt;
  }
}

SentPayment sentPaymentOf(const TillState& till, const PayMath& pay, const QString& registerId,
                          const QString& refundTender, const QDateTime& soldAt) {
  SentPayment p;
  p.registerId = registerId;
  p.total = pay.total();
  p.credit = pay.credit();
  p.rows = pay.rows();
  p.soldAt = soldAt;
  // Kept beside the body so attempt() can rule out the offline queue without parsing the request.
  p.backDated = till.cart.billDate.has_value();
  p.cart = till.cart;
  const QList<TenderRecord> records = tenders(pay);
  // An addition is tested first, so it wins if the till held an exchange draft as well; a plain
  // sale is what remains when neither is set.
  if (till.addTo) {
    p.mode = kAdditionMode;
    p.path = QStringLiteral("/api/v1/app/pos/sales/") + api::detail::pathSegment(till.addTo->orderId) +
             QStringLiteral("/additions");
    p.body = QString::fromStdString(additionRequest(till.cart, records, registerId).toJson().dump());
  } else if (till.exchange) {
    p.mode = kExchangeMode;
    p.path = QStringLiteral("/api/v1/app/pos/exchanges");
    p.body = QString::fromStdString(
        exchangeRequest(till.cart, *till.exchange, records, registerId, pay.refund(), refundTender).toJson().dump());
  } else {
    p.mode = kSaleMode;
    p.path = QStringLiteral("/api/v1/app/pos/sales");
    p.body = QString::fromStdString(saleRequest(till.cart, records, registerId, soldAt).toJson().dump());
  }
  return p;
}

// The container is held by reference and must outlive the submission, including an attempt that is
// still suspended.
PaymentSubmission::PaymentSubmission(ProviderContainer& container, QString key, PosStrings strings)
    : container_(container), key_(std::move(key)), strings_(std::move(strings)) {}

QCoro::Task<PaymentOutcome> PaymentSubmission::submit(PayMath pay, QString registerId, QString refundTender,
                                                      std::optional<CartState> priced) {
  // Keeps the object alive across the wait even if the panel closes and drops its reference. It
  // must therefore be owned by a shared_ptr, or this call throws.
  auto self = shared_from_this();
  PaymentOutcome nothing;
  // Tested and set before the first suspension, so a second press during a running attempt gets an
  // empty outcome and sends nothing.
  if (busy_) co_return nothing;
  busy_ = true;
  PaymentOutcome out;
  // Holds an unexpected exception until busy_ is cleared; rethrowing it straight from the catch
  // would leave the panel busy for good. An ApiProblem becomes a banner instead.
  std::exception_ptr error;
  try {
    out = co_await attempt(std::move(pay), std::move(registerId), std::move(refundTender), std::move(priced));
  } catch (const ApiProblem& problem) {
    out = withProblem(problem);
  } catch (...) {
    error = std::current_exception();
  }
  busy_ = false;
  if (error) std::rethrow_exception(error);
  co_return out;
}

QCoro::Task<PaymentOutcome> PaymentSubmission::attempt(PayMath pay, QString registerId, QString refundTender,
                                                       std::optional<CartState> priced) {
  auto self = shared_from_this();
  // Everything the payment belongs to is taken now: a later switch of shop or register must not
  // move its outcome to another till.
  std::shared_ptr<TillController> till = container_.notifier(tillProvider).keep();
  // A copy, so the bill checked and sent is the one present at the press even if the till changes
  // during a wait. The online flag is read afresh from the till further down.
  const TillState state = till->state();
  const QString tenant = state.tenantId;
  std::shared_ptr<AppDatabase> db = container_.read(databaseProvider);
  std::shared_ptr<api::AppPosClient> client = container_.read(posApiProvider);
  const TillTrace trace = container_.read(tillTraceProvider);
  const std::optional<PosContext> context = contextOf(container_.read(posContextProvider));
  const std::shared_ptr<void> sending = till->sending();

  if (tenant.isEmpty()) co_return withProblem(bannerProblem(strings_("pay.notSaved")));
  // Looked up before any check of the bill: when a record exists, the figures, register, refund
  // tender and priced bill passed in are all ignored.
  std::optional<SentPayment> sent = readSent(co_await db->tillRead(tenant, till_keys::sent(key_)));
  if (!till->mounted()) co_return nothingHere();
  if (!sent) {
    // Nothing went out under this key yet: the request is made of the bill as it is now, which
    // must be the bill priced, with lines, within the cashier's cap.
    if (state.cart.lines.isEmpty()) co_return withProblem(bannerProblem(strings_("pay.emptyBill")));
    if (priced && !samePricing(*priced, state.cart)) co_return withProblem(bannerProblem(strings_("pay.billChanged")));
    if (context) {
      if (const std::optional<int> cap = capOver(state.cart, *context))
        co_return withProblem(bannerProblem(labelledCap(strings_, *cap)));
    }
    const Instant now = container_.read(clockProvider)();
    const auto skew = container_.read(clockSkewProvider);
    // The device clock corrected by the known skew: 10:00:00.000 with a skew of 1500 ms is stamped
    // 10:00:01.500.
    const QDateTime soldAt = now.toQDateTime().toUTC().addMSecs(skew.count());
    SentPayment made = sentPaymentOf(state, pay, registerId, refundTender, soldAt);
    // Stops before the record is written, so the key stays unbound and the cashier can change the
    // date and pay again.
    if (made.mode == kSaleMode && made.backDated && !state.online)
      co_return withProblem(bannerProblem(strings_("date.offline")));
    // Stored before anything is sent: a retry after a crash sends these bytes again.
    co_await db->tillWrite(tenant, till_keys::sent(key_), QString::fromStdString(made.toJson().dump()));
    sent = std::move(made);
  }
  if (!till->mounted()) co_return nothingHere();
  // The key goes to storage with the bill before anything is sent.
  co_await till->beginPayment(key_);
  if (!till->mounted()) co_return nothingHere();

  // Replaces the `pay` argument from here on. If the first attempt sent 40.00 and the panel now
  // holds 55.00, the result, the drawer and the queue entry all go by 40.00.
  const PayMath paid = sent->pay();
  // The drawer opens whenever cash goes into it or comes back out of it.
  const bool cash = paidInCash(tenders(paid)) || refundsInCash(*sent);
  const net::RequestExtras extras = saleExtras(key_, tenant);
  const bool sale = sent->mode == kSaleMode;
  // A sale already known to be offline goes straight to the queue without a post. Exchanges and
  // additions are posted even then, and the answer decides.
  bool toQueue = sale && !till->state().online && !sent->backDated;
  std::optional<DoneInfo> done;
  std::optional<ApiProblem> problem;
  // Separate from `problem`, which an unreachable service can also set: a refusal settles the key,
  // while an unknown outcome must leave the payment in place.
  bool refused = false;
  // Reached by a back-dated sale alone, as any other offline sale already has toQueue set.
  if (sale && !toQueue && !till->state().online) {
    problem = bannerProblem(strings_("date.offline"));
  } else if (!toQueue) {
    if (sale && trace) trace("sale:posting");
    const ExactPost post = co_await postExact(client->httpClient(), sent->path, sent->body.toUtf8(), extras);
    if (sale && trace) trace("sale:answered");
    const bool here = till->mounted() && till->state().tenantId == tenant;
    if (post.accepted) {
      done = answeredDoneOf(sent->mode, post.answer, paid);
    } else if (keyAlreadyUsed(*post.problem)) {
      // The service has a sale under this key: that sale is the outcome.
      DoneInfo made = sentDoneOf(sent->mode, paid);
      if (const std::optional<QString> id = saleIdOf(*post.problem)) {
        made.orderId = *id;
        try {
          const api::SaleDetailDto detail = co_await apiCall(client->appPosSale(*id, tenantExtras(tenant)));
          takeSaleDetail(made, detail);
        } catch (const ApiProblem&) {
          // Shown with the figures that were sent.
        }
      }
      done = made;
    } else if (unreachable(*post.problem)) {
      // Unknown outcome: the payment stays as it went out, to be sent again or set aside. Only
      // a sale takes the till offline (exchanges and additions are never queued).
      if (here && sale) till->markOffline();
      // The queue entry reuses the key of the post that just failed, since that post may have
      // arrived after all and must not count as a second sale.
      if (sale && !sent->backDated) {
        toQueue = true;
      } else {
        problem = sale ? bannerProblem(strings_("date.offline")) : *post.problem;
      }
    } else {
      refused = true;
      problem = *post.problem;
    }
  }
  // Not an else of the block above: both a sale that began offline and one whose post failed
  // arrive here.
  if (toQueue) {
    bool stored = false;
    try {
      co_await OfflineQueue::enqueue(db, sent->body, sent->registerId, key_, queueLabel(sent->cart, strings_),
                                     paid.total(), tenant, trace);
      // Reached only if enqueue() did not throw; a result saying "queued" depends on this flag.
      stored = true;
    } catch (...) {
      // Passed on below as a banner: the bill stays and nothing may say it was queued.
    }
    if (stored) {
      // Uses the record's own time of sale, so a retry prints the moment of the first attempt, not
      // of the retry.
      done = queuedDoneOf(paid, key_, sent->cart, sent->soldAt, context ? &*context : nullptr, sent->registerId);
    } else {
      problem = bannerProblem(strings_("pay.notSaved"));
    }
  }
  // Asked once more, because the lookup and the queue write may have suspended since the last
  // check.
  const bool here = till->mounted() && till->state().tenantId == tenant;
  if (!here) {
    // The till this was paid from is gone (another shop is shown): the outcome goes to its own
    // shop's entries; an unknown one leaves its bill there to be paid again as it went out.
    if (done || refused) co_await TillController::settleElsewhere(db, tenant, key_, done);
    PaymentOutcome elsewhere;
    elsewhere.elsewhere = true;
    co_return elsewhere;
  }
  if (refused) till->paymentRefused(key_);
  if (done) co_return withDone(*done, cash);
  // Each path that leaves `done` empty has set `problem`, which makes this dereference valid; a
  // new branch above must keep to that.
  co_return withProblem(*problem);
}

}  // namespace ivrelt
