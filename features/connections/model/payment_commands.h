#pragma once
// What the payment methods page reads and the service calls it makes. The calls invalidate
// nothing: the page does, after a success.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/payments.h"
#include "core/form/opening_key.h"
#include "core/state/provider_container.h"

namespace ivrelt {

namespace api {
class AppClient;
}

// The shop's gateway connections; a problem fails it.
extern const FutureProvider<std::vector<api::PaymentConnectionDto>> paymentConnectionsProvider;
// The gateways the service can connect, strictly: a problem fails it and the page shows the
// error (the refund screens read their own lenient copy, which goes on without).
extern const FutureProvider<std::vector<api::GatewayCatalogueEntryDto>> gatewayConnectCatalogueProvider;

class GatewayCommands {
 public:
  explicit GatewayCommands(std::shared_ptr<api::AppClient> client) : client_(std::move(client)) {}

  // Only "enabled" is sent.
  QCoro::Task<> setShown(QString id, bool shown) const;
  // Only "position" is sent.
  QCoro::Task<> move(QString id, int position) const;
  QCoro::Task<> disconnect(QString id) const;
  QCoro::Task<api::ConnectionTestResultDto> test(QString id) const;
  // The store setting "codEnabled".
  QCoro::Task<> setCashOnDelivery(bool shown) const;

  // The gateway dialog's write: its create or update goes out under the key of its opening.
  KeyedWrite dialogWrite() const;

 private:
  std::shared_ptr<api::AppClient> client_;
};

std::optional<api::PaymentConnectionDto> readPaymentConnection(const Json& answer);

}  // namespace ivrelt
