/*
 * Sends changes of an online order and spreads the result through the program. Methods that change
 * an order and get it back hand it to after(), which caches it, publishes its row and invalidates
 * what depends on it; fraudFeedback() goes through refreshAll() instead. For writes sent by a
 * dialog, the static request builders reuse the same body helpers, sender() supplies the transport
 * and settled() runs the closing steps. The free functions at the end choose and name the status
 * moves.
 */
#include "features/orders/model/order_actions.h"

#include <QDebug>
#include <QUuid>

#include <exception>

#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/orders_actions.h"
#include "core/api/generated/models/orders_detail.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/orders/order_labels.h"
#include "l10n/mobile_strings.h"

namespace ivrelt {

namespace {

// Key of the cached copy within a shop: order 42 is stored under "order:42".
QString orderKey(const QString& orderId) { return QStringLiteral("order:") + orderId; }

QString compactJson(const Json& json) { return QString::fromStdString(json.dump()); }

api::UpdateOrderStatusDto statusBody(const QString& status) {
  api::UpdateOrderStatusDto body;
  body.status = api::UpdateOrderStatusDtoStatus::fromJson(status);
  return body;
}

api::CancelOrderDto cancelBody(const std::optional<QString>& reason) {
  api::CancelOrderDto body;
  if (reason && !reason->isEmpty()) body.reason = *reason;
  return body;
}

api::RefundOrderDto refundBody(const AmountEntry& entry) {
  api::RefundOrderDto body;
  // The amount travels as decimal text and not as a double, so no binary rounding creeps in.
  body.amount = api::DecimalNumber(entry.amount.toString());
  body.reason = entry.note;
  return body;
}

api::RecordPaymentDto paymentBody(const AmountEntry& entry) {
  api::RecordPaymentDto body;
  body.amount = api::DecimalNumber(entry.amount.toString());
  body.note = entry.note;
  return body;
}

api::UpdateOrderNoteDto noteBody(const QString& text) {
  api::UpdateOrderNoteDto body;
  // Set even when the text is empty, unlike the cancel reason, because the empty text is what
  // clears the note.
  body.internalNote = text;
  return body;
}

api::FraudFeedbackInputDto feedbackBody(bool isFraud) {
  api::FraudFeedbackInputDto body;
  body.label =
      isFraud ? api::FraudFeedbackInputDtoLabel::fraudConfirmed : api::FraudFeedbackInputDtoLabel::legitimateConfirmed;
  return body;
}

}  // namespace

// Each call gives a new key, so call it once per opening and keep the result for the retries.
// Without braces the text has 36 characters.
QString orders::newIdempotencyKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Static, with both arguments by value: they live in the coroutine frame and stay valid across the
// cache write, whatever happens to the caller's object. The cache is written before the refresh,
// so that by the time the screens are told to reload, the write has ended or failed.
QCoro::Task<api::AppOrderDetailDto> OrderActions::after(OrderActionsDeps deps, api::AppOrderDetailDto order) {
  // An unset callback or no active shop skips only the cached copy; the refresh below still runs.
  const std::optional<QString> shop = deps.activeShop ? deps.activeShop() : std::nullopt;
  if (shop && deps.database) {
    try {
      co_await deps.database->writeJson(*shop, orderKey(order.id), compactJson(order.toJson()));
    } catch (const std::exception& error) {
      // The change went through: reporting a failure here would have the member repeat it.
      qWarning().noquote() << "order cache write failed:" << error.what();
    } catch (...) {
      qWarning().noquote() << "order cache write failed";
    }
  }
  // The lists are not invalidated here, because publishRow() lets them patch the row in place.
  // refreshAll() has no order to publish and reloads them.
  if (deps.refresh) {
    deps.refresh->publishRow(order);
    deps.refresh->invalidateDetail(order.id);
    deps.refresh->invalidateShipments(order.id);
    deps.refresh->invalidateCounts();
    deps.refresh->invalidateHome();
  }
  co_return order;
}

QCoro::Task<api::AppOrderDetailDto> OrderActions::move(QString orderId, QString status) const {
  // Copied before the first suspension; after the co_await this object may be gone, so the code
  // uses only the local copy and no member. The other operations follow the same pattern.
  const OrderActionsDeps deps = deps_;
  api::AppOrderDetailDto order = co_await apiCall(deps.client->appOrdersUpdateStatus(orderId, statusBody(status)));
  co_return co_await after(deps, std::move(order));
}

QCoro::Task<api::AppOrderDetailDto> OrderActions::cancel(QString orderId, std::optional<QString> reason) const {
  const OrderActionsDeps deps = deps_;
  api::AppOrderDetailDto order = co_await apiCall(deps.client->appOrdersCancel(orderId, cancelBody(reason)));
  co_return co_await after(deps, std::move(order));
}

QCoro::Task<api::AppOrderDetailDto> OrderActions::refund(QString orderId, AmountEntry entry) const {
  const OrderActionsDeps deps = deps_;
  // The key is passed beside the body; refundBody() does not contain it. It must be the same on
  // each retry of one opening.
  api::AppOrderDetailDto order = co_await apiCall(deps.client->appOrdersRefund(orderId, refundBody(entry), entry.key));
  co_return co_await after(deps, std::move(order));
}

QCoro::Task<api::AppOrderDetailDto> OrderActions::payment(QString orderId, AmountEntry entry) const {
  const OrderActionsDeps deps = deps_;
  api::AppOrderDetailDto order =
      co_await apiCall(deps.client->appOrdersRecordPayment(orderId, paymentBody(entry), entry.key));
  co_return co_await after(deps, std::move(order));
}

QCoro::Task<api::AppOrderDetailDto> OrderActions::note(QString orderId, QString text) const {
  const OrderActionsDeps deps = deps_;
  api::AppOrderDetailDto order = co_await apiCall(deps.client->appOrdersUpdateNote(orderId, noteBody(text)));
  co_return co_await after(deps, std::move(order));
}

QCoro::Task<> OrderActions::fraudFeedback(QString orderId, bool isFraud) const {
  const OrderActionsDeps deps = deps_;
  co_await apiCall(deps.client->appOrdersFraudFeedback(orderId, feedbackBody(isFraud)));
  // refreshAll() reads deps_, so it runs on a temporary built from the local copy rather than on
  // `this`, which may have ended during the call.
  OrderActions(deps).refreshAll(orderId);
}

namespace {

// Only the id goes through pathSegment(); the action is a literal from the builders below and is
// appended as it stands.
QString orderPath(const QString& orderId, const char* action) {
  return QStringLiteral("/api/v1/app/orders/") + api::detail::pathSegment(orderId) + QLatin1Char('/') +
         QLatin1String(action);
}

}  // namespace

// Shares cancelBody() with cancel(), so the dialog's write and the direct one carry the same
// fields. The other builders pair up with their operations in the same way.
KeyedRequest OrderActions::cancelRequest(const QString& orderId, const std::optional<QString>& reason) {
  return KeyedRequest{"POST", orderPath(orderId, "cancel"), writeBody(cancelBody(reason).toJson())};
}

// Neither the path nor the body holds entry.key, so whoever sends this request has to supply the
// key separately.
KeyedRequest OrderActions::refundRequest(const QString& orderId, const AmountEntry& entry) {
  return KeyedRequest{"POST", orderPath(orderId, "refunds"), writeBody(refundBody(entry).toJson())};
}

KeyedRequest OrderActions::paymentRequest(const QString& orderId, const AmountEntry& entry) {
  return KeyedRequest{"POST", orderPath(orderId, "payments"), writeBody(paymentBody(entry).toJson())};
}

KeyedRequest OrderActions::moveRequest(const QString& orderId, const QString& status) {
  return KeyedRequest{"POST", orderPath(orderId, "status"), writeBody(statusBody(status).toJson())};
}

KeyedRequest OrderActions::noteRequest(const QString& orderId, const QString& text) {
  return KeyedRequest{"POST", orderPath(orderId, "note"), writeBody(noteBody(text).toJson())};
}

// Uses the client's own HTTP connection object, the one behind the direct calls.
KeyedSend OrderActions::sender() const { return keyedSender(deps_.client->httpClient()); }

// Only reads: nothing is cached or invalidated. The JSON it returns has the form that settled()
// takes as its record.
QCoro::Task<Json> OrderActions::fetchOrder(QString orderId) const {
  const OrderActionsDeps deps = deps_;
  const api::AppOrderDetailDto order = co_await apiCall(deps.client->appOrdersDetail(orderId));
  co_return order.toJson();
}

QCoro::Task<> OrderActions::settled(QString orderId, Json record) const {
  const OrderActionsDeps deps = deps_;
  std::optional<api::AppOrderDetailDto> order;
  // The write has already succeeded, so a record that cannot be parsed must not surface as a
  // failure; it leaves `order` empty and leads to the reload below.
  try {
    order = api::AppOrderDetailDto::fromJson(record);
  } catch (...) {
    // Stored, but not readable here: loaded again from the service.
  }
  if (!order) {
    OrderActions(deps).refreshAll(orderId);
    co_return;
  }
  co_await after(deps, std::move(*order));
}

// Without an id only the lists, the counts and the dashboard reload; details and shipments are
// addressed by order and stay untouched.
void OrderActions::refreshAll(const std::optional<QString>& orderId) const {
  if (!deps_.refresh) return;
  if (orderId) {
    deps_.refresh->invalidateDetail(*orderId);
    deps_.refresh->invalidateShipments(*orderId);
  }
  deps_.refresh->invalidateLists();
  deps_.refresh->invalidateCounts();
  deps_.refresh->invalidateHome();
}

QString moveLabel(const MobileStrings& strings, const QString& status) {
  if (status == u"CONFIRMED") return strings.actConfirm();
  if (status == u"PROCESSING") return strings.actProcess();
  if (status == u"SHIPPED") return strings.actShip();
  if (status == u"DELIVERED") return strings.actDeliver();
  if (status == u"RETURN_REQUESTED") return strings.actReturnRequested();
  if (status == u"RETURNED") return strings.actReturned();
  if (status == u"REFUNDED") return strings.actRefunded();
  if (status == u"CANCELLED") return strings.actCancel();
  return status;
}

// CANCELLED, SHIPPED, DELIVERED gives SHIPPED; a list that is empty or holds only CANCELLED gives
// nothing. The order of the input decides, so it must not be sorted beforehand.
std::optional<QString> primaryMove(const QStringList& statuses) {
  for (const QString& status : statuses) {
    if (status != u"CANCELLED") return status;
  }
  return std::nullopt;
}

// With a live parcel SHIPPED, RETURNED, CANCELLED becomes RETURNED, CANCELLED; otherwise the list
// comes back unchanged. The order is kept, which primaryMove() depends on.
QStringList manualMoves(const QStringList& next, const std::optional<QString>& shipmentStatus) {
  if (!parcelIsLive(shipmentStatus)) return next;
  QStringList out;
  for (const QString& status : next) {
    if (status != u"SHIPPED" && status != u"DELIVERED") out.push_back(status);
  }
  return out;
}

QStringList nextStatusCodes(const api::AppOrderDetailDto& order) {
  QStringList out;
  for (const api::AppOrderDetailDtoNextStatuses& status : order.nextStatuses) {
    if (status.isUnknown()) continue;
    out.push_back(QString::fromStdString(status.toJson().get<std::string>()));
  }
  return out;
}

}  // namespace ivrelt
