/*
 * Carries out the parcel actions in two ways. The coroutines call the client directly, and
 * parcelAct awaits such a call and reports its outcome. The keyed requests hold the same action as
 * a method, path and written body for a dialog to send itself. Both ways build their bodies with
 * the same helpers, so an action carries the same fields whichever way it goes.
 */
#include "features/shipping/model/parcel_act.h"

#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/screen/feedback.h"

namespace ivrelt {

namespace {

api::CancelShipmentDto cancelBody(const QString& reason) {
  api::CancelShipmentDto body;
  body.reason = reason;
  return body;
}

// Serves any body type with an optional note. Only an empty note is left out; one made of spaces
// is still set, so trimming is up to the caller.
template <class Body>
Body noteBody(const QString& note) {
  Body body;
  if (!note.isEmpty()) body.note = note;
  return body;
}

}  // namespace

QCoro::Task<api::ShipmentDto> syncParcel(std::shared_ptr<api::AppClient> client, QString id) {
  // Awaited without apiCall here and in the actions below, because parcelAct wraps the task it is
  // given in apiCall.
  co_return co_await client->appCouriersSyncShipment(id);
}

QCoro::Task<api::ShipmentDto> cancelParcel(std::shared_ptr<api::AppClient> client, QString id, QString reason) {
  co_return co_await client->appCouriersCancelShipment(id, cancelBody(reason));
}

QCoro::Task<api::ShipmentDto> markParcelCod(std::shared_ptr<api::AppClient> client, QString id) {
  co_return co_await client->appCouriersMarkCodCollected(id, api::MarkCodCollectedDto{});
}

QCoro::Task<api::ShipmentDto> collectParcelBack(std::shared_ptr<api::AppClient> client, QString id, QString note) {
  co_return co_await client->appCouriersReversePickup(id, noteBody<api::ReversePickupDto>(note));
}

QCoro::Task<api::ShipmentDto> exchangeParcel(std::shared_ptr<api::AppClient> client, QString id, QString note) {
  co_return co_await client->appCouriersExchangeShipment(id, noteBody<api::ExchangeShipmentDto>(note));
}

namespace {

// Gives "/api/v1/app/shipments/<id>/<action>". Only the id goes through pathSegment; the action is
// a fixed word from the callers below.
QString shipmentPath(const QString& id, const char* action) {
  return QStringLiteral("/api/v1/app/shipments/") + api::detail::pathSegment(id) + QLatin1Char('/') +
         QLatin1String(action);
}

}  // namespace

KeyedRequest collectBackRequest(const QString& id, const QString& note) {
  return KeyedRequest{"POST", shipmentPath(id, "reverse-pickup"),
                      writeBody(noteBody<api::ReversePickupDto>(note).toJson())};
}

KeyedRequest exchangeRequest(const QString& id, const QString& note) {
  return KeyedRequest{"POST", shipmentPath(id, "exchange"),
                      writeBody(noteBody<api::ExchangeShipmentDto>(note).toJson())};
}

KeyedRequest cancelParcelRequest(const QString& id, const QString& reason) {
  return KeyedRequest{"POST", shipmentPath(id, "cancel"), writeBody(cancelBody(reason).toJson())};
}

// Calls apiCall itself, as it does not run through parcelAct; a failure reaches the caller as an
// exception.
QCoro::Task<Json> fetchParcel(std::shared_ptr<api::AppClient> client, QString id) {
  const api::ShipmentDto parcel = co_await apiCall(client->appCouriersSyncShipment(id));
  co_return parcel.toJson();
}

std::optional<api::ShipmentDto> parcelOf(const Json& record) {
  try {
    // Any error while reading the record ends as an empty result, so the caller must check before
    // using the parcel.
    return api::ShipmentDto::fromJson(record);
  } catch (...) {
    return std::nullopt;
  }
}

QCoro::Task<> parcelAct(QCoro::Task<api::ShipmentDto> call, ParcelChanged onChanged, std::shared_ptr<Feedback> feedback,
                        std::function<bool()> shown, std::optional<QString> done) {
  std::optional<api::ShipmentDto> answer;
  std::exception_ptr failure;
  try {
    answer = co_await apiCall(std::move(call));
  } catch (...) {
    failure = std::current_exception();
  }
  // From here on the call is over: onChanged runs outside the try, so an exception it throws is
  // not shown as a failed request.
  if (failure) {
    // shown is asked only after the await, since the row can go away while the call runs. An empty
    // shown counts as gone, which silences both the problem and the toast.
    if (shown && shown() && feedback) feedback->problem(failure);
    co_return;
  }
  if (onChanged) onChanged(*answer);
  if (done && shown && shown() && feedback) feedback->toast(*done, ToastTone::good);
}

}  // namespace ivrelt
