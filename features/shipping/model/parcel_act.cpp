#include "features/shipping/model/parcel_act.h"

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

template <class Body>
Body noteBody(const QString& note) {
  Body body;
  if (!note.isEmpty()) body.note = note;
  return body;
}

}  // namespace

QCoro::Task<api::ShipmentDto> syncParcel(std::shared_ptr<api::AppClient> client, QString id) {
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

QCoro::Task<> parcelAct(QCoro::Task<api::ShipmentDto> call, ParcelChanged onChanged, std::shared_ptr<Feedback> feedback,
                        std::function<bool()> shown, std::optional<QString> done) {
  std::optional<api::ShipmentDto> answer;
  std::exception_ptr failure;
  try {
    answer = co_await apiCall(std::move(call));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (shown && shown() && feedback) feedback->problem(failure);
    co_return;
  }
  if (onChanged) onChanged(*answer);
  if (done && shown && shown() && feedback) feedback->toast(*done, ToastTone::good);
}

}  // namespace ivrelt
