/*
 * Loads the courier catalogue and the shop's connections through two providers, and sends the
 * changes made to one connection. The loaders get their client from apiProvider, while
 * CourierCommands uses the client it was constructed with. Since a write leaves the providers as
 * they are, a caller has to invalidate them to see its effect.
 */
#include "features/connections/model/courier_commands.h"

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

QCoro::Task<std::vector<api::CourierCatalogueDto>> loadCourierCatalogue(Ref& ref) {
  // Watched before the first suspension and held in a local, so the client stays alive while the
  // call is under way.
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  std::vector<api::CourierCatalogueDto> list = co_await apiCall(client->appShippingProviders());
  co_return list;
}

QCoro::Task<std::vector<api::CourierConnectionDto>> loadCourierConnections(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  std::vector<api::CourierConnectionDto> list = co_await apiCall(client->appShippingListConnections());
  co_return list;
}

}  // namespace

const FutureProvider<std::vector<api::CourierCatalogueDto>> courierCatalogueProvider{
    "courierCatalogueProvider", loadCourierCatalogue, Lifetime::autoDispose};
const FutureProvider<std::vector<api::CourierConnectionDto>> courierConnectionsProvider{
    "courierConnectionsProvider", loadCourierConnections, Lifetime::autoDispose};

// The id is taken by value, here and in the calls below, because a coroutine keeps its own copy
// across a suspension, where a reference could dangle.
QCoro::Task<> CourierCommands::setBooking(QString id, bool on) const {
  api::UpdateCourierConnectionDto change;
  change.status = on ? api::UpdateCourierConnectionDtoStatus::active : api::UpdateCourierConnectionDtoStatus::disabled;
  co_await apiCall(client_->appShippingUpdateConnection(id, change));
}

QCoro::Task<> CourierCommands::disconnect(QString id) const {
  co_await apiCall(client_->appShippingDisableConnection(id));
}

QCoro::Task<api::CourierConnectionTestResultDto> CourierCommands::test(QString id) const {
  api::CourierConnectionTestResultDto result = co_await apiCall(client_->appShippingTest(id));
  co_return result;
}

QCoro::Task<api::CourierWebhookSecretDto> CourierCommands::rotateSecret(QString id) const {
  api::CourierWebhookSecretDto secret = co_await apiCall(client_->appShippingRotateSecret(id));
  co_return secret;
}

QCoro::Task<std::vector<api::PickupStoreDto>> CourierCommands::pickupStores(QString id) const {
  std::vector<api::PickupStoreDto> points = co_await apiCall(client_->appShippingPickupStores(id));
  co_return points;
}

// The sender comes from the same client's HTTP layer. The lambda captures nothing, so the returned
// write does not depend on this object staying alive.
KeyedWrite CourierCommands::dialogWrite() const {
  KeyedWrite write;
  write.send = keyedSender(client_->httpClient());
  write.readable = [](const Json& answer) {
    // An answer counts as readable when it parses as a connection; the parsed value is dropped,
    // and any exception means false.
    try {
      (void)api::CourierConnectionDto::fromJson(answer);
      return true;
    } catch (...) {
      return false;
    }
  };
  return write;
}

}  // namespace ivrelt
