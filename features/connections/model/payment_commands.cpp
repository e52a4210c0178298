/*
 * Turns each read or action of the payment methods page into one service call through the shared
 * client. Two auto-disposed providers load the connections and the catalogue, while the commands
 * send small partial changes and hold no state beyond the client. Failures are not caught here,
 * except when an answer is parsed, so they reach whoever awaits the task.
 */
#include "features/connections/model/payment_commands.h"

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/store.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "core/settings/store_write.h"

namespace ivrelt {

namespace {

QCoro::Task<std::vector<api::PaymentConnectionDto>> loadPaymentConnections(Ref& ref) {
  // The local shared pointer keeps the client alive in the coroutine frame while the call is
  // pending.
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  std::vector<api::PaymentConnectionDto> list = co_await apiCall(client->appPaymentsListConnections());
  co_return list;
}

QCoro::Task<std::vector<api::GatewayCatalogueEntryDto>> loadConnectCatalogue(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  std::vector<api::GatewayCatalogueEntryDto> list = co_await apiCall(client->appPaymentsCatalogue());
  co_return list;
}

}  // namespace

const FutureProvider<std::vector<api::PaymentConnectionDto>> paymentConnectionsProvider{
    "paymentConnectionsProvider", loadPaymentConnections, Lifetime::autoDispose};
const FutureProvider<std::vector<api::GatewayCatalogueEntryDto>> gatewayConnectCatalogueProvider{
    "gatewayConnectCatalogueProvider", loadConnectCatalogue, Lifetime::autoDispose};

// The id is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<> GatewayCommands::setShown(QString id, bool shown) const {
  api::UpdatePaymentConnectionDto change;
  change.enabled = shown;
  co_await apiCall(client_->appPaymentsUpdateConnection(id, change));
}

QCoro::Task<> GatewayCommands::move(QString id, int position) const {
  api::UpdatePaymentConnectionDto change;
  // Sent as given: the 0..99 bound is kept by movedPosition, not here.
  change.position = api::JsonNumber(position);
  co_await apiCall(client_->appPaymentsUpdateConnection(id, change));
}

// Uses the service's disable call, unlike setShown(id, false), which only updates the enabled
// field.
QCoro::Task<> GatewayCommands::disconnect(QString id) const {
  co_await apiCall(client_->appPaymentsDisableConnection(id));
}

QCoro::Task<api::ConnectionTestResultDto> GatewayCommands::test(QString id) const {
  api::ConnectionTestResultDto result = co_await apiCall(client_->appPaymentsTestConnection(id));
  co_return result;
}

QCoro::Task<> GatewayCommands::setCashOnDelivery(bool shown) const {
  Json change = Json::object();
  change["codEnabled"] = shown;
  co_await settings::writeStore(client_, settings::StoreWrite::settings, change);
}

KeyedWrite GatewayCommands::dialogWrite() const {
  KeyedWrite write;
  write.send = keyedSender(client_->httpClient());
  // Only tests that the answer parses as a connection; the parsed value is dropped.
  write.readable = [](const Json& answer) { return readPaymentConnection(answer).has_value(); };
  return write;
}

// Any exception while parsing becomes nullopt, so the check in dialogWrite yields false instead of
// throwing.
std::optional<api::PaymentConnectionDto> readPaymentConnection(const Json& answer) {
  try {
    return api::PaymentConnectionDto::fromJson(answer);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace ivrelt
