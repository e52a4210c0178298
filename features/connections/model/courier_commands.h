#pragma once
// What the couriers page reads and the service calls its cards make. The calls invalidate
// nothing: the page does, after a success.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "core/api/generated/models/shipping.h"
#include "core/form/opening_key.h"
#include "core/state/provider_container.h"

namespace ivrelt {

namespace api {
class AppClient;
}

extern const FutureProvider<std::vector<api::CourierCatalogueDto>> courierCatalogueProvider;
extern const FutureProvider<std::vector<api::CourierConnectionDto>> courierConnectionsProvider;

class CourierCommands {
 public:
  explicit CourierCommands(std::shared_ptr<api::AppClient> client) : client_(std::move(client)) {}

  // Only "status" is sent: "ACTIVE" or "DISABLED".
  QCoro::Task<> setBooking(QString id, bool on) const;
  QCoro::Task<> disconnect(QString id) const;
  QCoro::Task<api::CourierConnectionTestResultDto> test(QString id) const;
  // Issued once: the answer is held by the dialog that asked and by nothing else.
  QCoro::Task<api::CourierWebhookSecretDto> rotateSecret(QString id) const;
  QCoro::Task<std::vector<api::PickupStoreDto>> pickupStores(QString id) const;

  // The courier dialog's write: its create or update goes out under the key of its opening.
  KeyedWrite dialogWrite() const;

 private:
  std::shared_ptr<api::AppClient> client_;
};

}  // namespace ivrelt
