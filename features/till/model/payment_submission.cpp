#include "features/till/model/payment_submission.h"

#include "features/printing/model/receipt_printing.h"

#include <chrono>

#include "core/api/interceptors/request_id_interceptor.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "features/pos/model/pos_context_controller.h"
#include "features/till/model/bill_math.h"
#include "features/till/model/provisional_receipt.h"
#include "features/till/model/sale_queue.h"
#include "features/till/model/till_controller.h"

namespace ivrelt {

namespace {

std::optional<QString> nonEmpty(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

std::optional<api::SaleCustomerInputDto> customerBlock(const CartState& cart) {
  if (!cart.newCustomer) return std::nullopt;
  api::SaleCustomerInputDto block;
  block.phone = nonEmpty(cart.newCustomer->phone.trimmed());
  block.email = nonEmpty(cart.newCustomer->email.trimmed().toLower());
  block.name = nonEmpty(cart.newCustomer->name.trimmed());
  return block;
}

std::optional<api::SaleDiscountInputDto> discountInputOf(const CartState& cart) {
  if (!cart.discount) return std::nullopt;
  return toDto(*cart.discount);
}

QString fixed2(const Decimal& value) { return round2(value).toStringFixed(2); }

DoneInfo saleDoneOf(const SalePost& post, const PayMath& pay) {
  DoneInfo done;
  done.kind = DoneKind::sale;
  if (post.result) {
    done.orderId = post.result->orderId;
    done.orderNumber = post.result->orderNumber;
    done.total = post.result->grandTotal;
    done.change = post.result->change;
    done.due = post.result->due;
    done.dueBalance = post.result->customerDueBalance;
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

DoneInfo exchangeDoneOf(const api::ExchangeResultDto& r) {
  DoneInfo done = changedSaleDoneOf(r, DoneKind::exchange);
  done.refund = r.refund;
  return done;
}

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
  done.localNumber = localNumberOf(key);
  if (context) {
    done.receipt = provisionalReceipt(cart, pay.change(), soldAt, *context, key, registerNameOf(*context, registerId),
                                      tenders(pay), pay.total());
  }
  return done;
}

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

QString payKeyFor(const TillState& state) {
  if (state.payKey && !state.cart.lines.isEmpty() && state.panel != TillPanel::done) return *state.payKey;
  return api::newUuid();
}

std::vector<api::TenderInputDto> tenderInputs(const QList<TenderRecord>& records) {
  std::vector<api::TenderInputDto> out;
  for (const TenderRecord& r : records) {
    api::TenderInputDto t;
    t.tender = api::TenderInputDtoTender::fromJson(r.tender);
    t.amount = api::DecimalNumber(r.amount.toString());
    t.reference = r.reference;
    out.push_back(t);
  }
  return out;
}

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
  sale.note = nonEmpty(cart.note.trimmed());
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
  x.note = nonEmpty(cart.note.trimmed());
  if (refund > Decimal()) x.refundTender = api::ExchangeInputDtoRefundTender::fromJson(refundTender);
  return x;
}

api::AddToSaleInputDto additionRequest(const CartState& cart, const QList<TenderRecord>& tenders,
                                       const QString& registerId) {
  api::AddToSaleInputDto a;
  a.registerId = registerId;
  a.lines = toSaleLines(cart);
  a.tenders = tenderInputs(tenders);
  a.discount = discountInputOf(cart);
  a.note = nonEmpty(cart.note.trimmed());
  return a;
}

QString queueLabel(const CartState& cart, const PosStrings& strings) {
  if (cart.customer && cart.customer->name && !cart.customer->name->isEmpty()) return *cart.customer->name;
  if (cart.newCustomer && !cart.newCustomer->contact().isEmpty()) return cart.newCustomer->contact();
  if (cart.lines.size() == 1) return strings("bill.item");
  return strings("bill.items", {{QStringLiteral("count"), QString::number(cart.lines.size())}});
}

PaymentSubmission::PaymentSubmission(ProviderContainer& container, QString key, PosStrings strings)
    : container_(container), key_(std::move(key)), strings_(std::move(strings)) {}

QCoro::Task<PaymentOutcome> PaymentSubmission::submit(PayMath pay, QString registerId, QString refundTender) {
  auto self = shared_from_this();
  PaymentOutcome nothing;
  if (busy_) co_return nothing;
  busy_ = true;
  PaymentOutcome out;
  std::exception_ptr error;
  try {
    TillController& till = container_.notifier(tillProvider);
    const TillState state = container_.read(tillProvider);
    const QList<TenderRecord> records = tenders(pay);
    const bool cash = paidInCash(records);
    std::shared_ptr<api::AppPosClient> client = container_.read(posApiProvider);
    const net::RequestExtras extras = saleExtras(key_, state.tenantId);
    // The key goes to storage with the bill before anything is sent.
    co_await till.beginPayment(key_);
    if (state.addTo) {
      const api::AddToSaleInputDto body = additionRequest(state.cart, records, registerId);
      const api::AddToSaleResultDto r = co_await apiCall(client->appPosAddToSale(state.addTo->orderId, body, extras));
      out = withDone(additionDoneOf(r), cash);
    } else if (state.exchange) {
      const api::ExchangeInputDto body =
          exchangeRequest(state.cart, *state.exchange, records, registerId, pay.refund(), refundTender);
      const api::ExchangeResultDto r = co_await apiCall(client->appPosExchange(body, extras));
      out = withDone(exchangeDoneOf(r), cash);
    } else {
      const auto skew = container_.read(clockSkewProvider);
      const QDateTime soldAt = QDateTime::currentDateTimeUtc().addMSecs(skew.count());
      const api::SaleInputDto sale = saleRequest(state.cart, records, registerId, soldAt);
      const bool backDated = state.cart.billDate.has_value();
      if (!state.online && backDated) {
        out = withProblem(bannerProblem(strings_("date.offline")));
      } else if (!state.online) {
        out = co_await queue(sale, state.cart, pay, cash, soldAt);
      } else {
        const TillTrace trace = container_.read(tillTraceProvider);
        if (trace) trace("sale:posting");
        const SalePost post = co_await postSale(client, sale, extras);
        if (trace) trace("sale:answered");
        if (post.accepted) {
          out = withDone(saleDoneOf(post, pay), cash);
        } else if (unreachable(*post.problem)) {
          container_.notifier(tillProvider).markOffline();
          if (backDated) {
            out = withProblem(bannerProblem(strings_("date.offline")));
          } else {
            out = co_await queue(sale, state.cart, pay, cash, soldAt);
          }
        } else {
          out = withProblem(*post.problem);
        }
      }
    }
  } catch (const ApiProblem& problem) {
    out = withProblem(problem);
  } catch (...) {
    error = std::current_exception();
  }
  busy_ = false;
  if (error) std::rethrow_exception(error);
  co_return out;
}

QCoro::Task<PaymentOutcome> PaymentSubmission::queue(api::SaleInputDto sale, CartState cart, PayMath pay, bool cash,
                                                     QDateTime soldAt) {
  auto self = shared_from_this();
  TillController& till = container_.notifier(tillProvider);
  bool stored = false;
  try {
    co_await till.enqueue(sale, key_, queueLabel(cart, strings_), pay.total());
    stored = true;
  } catch (...) {
    // Passed on below as a banner: the bill stays and nothing may say it was queued.
  }
  if (!stored) co_return withProblem(bannerProblem(strings_("pay.notSaved")));
  const AsyncValue<PosContext>& context = container_.read(posContextProvider);
  const PosContext* ctx = context.hasError() ? nullptr : context.valueOrPrevious();
  co_return withDone(queuedDoneOf(pay, key_, cart, soldAt, ctx, sale.registerId), cash);
}

}  // namespace ivrelt
