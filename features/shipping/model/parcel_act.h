#pragma once
// The one routine every parcel action runs: the call, then the changed parcel handed on even
// when the row that asked is gone, then the notice or the problem only while it still stands.
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/api/generated/models/shipping.h"
#include "core/form/opening_key.h"

namespace ivrelt {

class Feedback;

using ParcelChanged = std::function<void(const api::ShipmentDto&)>;

namespace api {
class AppClient;
}

// The parcel requests, each answering the parcel as the service now has it (a collect-back and
// an exchange answer the new parcel). A blank note is left out.
QCoro::Task<api::ShipmentDto> syncParcel(std::shared_ptr<api::AppClient> client, QString id);
QCoro::Task<api::ShipmentDto> cancelParcel(std::shared_ptr<api::AppClient> client, QString id, QString reason);
QCoro::Task<api::ShipmentDto> markParcelCod(std::shared_ptr<api::AppClient> client, QString id);
QCoro::Task<api::ShipmentDto> collectParcelBack(std::shared_ptr<api::AppClient> client, QString id, QString note);
QCoro::Task<api::ShipmentDto> exchangeParcel(std::shared_ptr<api::AppClient> client, QString id, QString note);

// A collect-back and an exchange book a new pickup with the courier: their note dialog sends them
// itself, byte for byte on every retry of one opening.
KeyedRequest collectBackRequest(const QString& id, const QString& note);
KeyedRequest exchangeRequest(const QString& id, const QString& note);
// A cancel goes to the courier too: its question sends it the same way.
KeyedRequest cancelParcelRequest(const QString& id, const QString& reason);
// The parcel `id` as the service has it now (synced), for a write found already recorded.
QCoro::Task<Json> fetchParcel(std::shared_ptr<api::AppClient> client, QString id);
// The parcel a stored write answered; none when it cannot be read.
std::optional<api::ShipmentDto> parcelOf(const Json& record);

// `shown` answers whether the row still stands when the answer comes.
QCoro::Task<> parcelAct(QCoro::Task<api::ShipmentDto> call, ParcelChanged onChanged, std::shared_ptr<Feedback> feedback,
                        std::function<bool()> shown, std::optional<QString> done);

}  // namespace ivrelt
