#pragma once
// What the couriers page reads and the service calls its cards make. The calls invalidate
// nothing: the page does, after a success.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "core/api/generated/models/shipping.h"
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

 private:
  std::shared_ptr<api::AppClient> client_;
};

}  // namespace ivrelt
