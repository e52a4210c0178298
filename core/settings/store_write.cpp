/*
 * Sends a change of the store record and returns the record from the answer. writeStore hands the
 * change to send, which first builds the target's request model from it as a check, then picks the
 * route: the typed client call, or a raw POST of the same JSON to storeWritePath when a top-level
 * value is null. Both routes run inside apiCall, and no state is kept between writes.
 */
#include "core/settings/store_write.h"

#include <utility>

#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/store.h"
#include "core/async/async.h"
#include "core/net/http_client.h"

namespace ivrelt::settings {

namespace {

// Looks at the top level only: {"a": null} gives true, {"a": {"b": null}} gives false and takes
// the typed route.
bool holdsNull(const Json& change) {
  for (const auto& [key, value] : change.items())
    if (value.is_null()) return true;
  return false;
}

// The raw request: the change exactly as given, keys in their order, nulls included.
net::RequestOptions rawStoreRequest(StoreWrite target, const Json& change) {
  net::RequestOptions options = api::detail::requestOptions("POST", storeWritePath(target), {});
  options.body = change;
  return options;
}

// Both parameters are taken by value, so that the coroutine's frame owns them while the request is
// under way.
QCoro::Task<api::StoreDto> sendRaw(std::shared_ptr<net::HttpClient> http, net::RequestOptions options) {
  const net::HttpResponse response = co_await http->fetch(std::move(options));
  co_return api::StoreDto::fromJson(api::detail::responseObject(response, "StoreDto"));
}

QCoro::Task<api::StoreDto> send(std::shared_ptr<api::AppClient> client, StoreWrite target, Json change) {
  // A change of the wrong shape throws here, before anything is sent.
  if (!change.is_object()) throw ApiProblem::unknownProblem();
  const bool raw = holdsNull(change);
  switch (target) {
    case StoreWrite::details: {
      // The model is built even for a raw write, where it serves as the check alone; building it
      // only for typed writes would let a malformed change with a null go out unchecked.
      const api::UpdateStoreDto body = api::UpdateStoreDto::fromJson(change);
      if (!raw) co_return co_await client->appOnboardingUpdateStore(body);
      break;
    }
    case StoreWrite::settings: {
      const api::UpdateStoreSettingsDto body = api::UpdateStoreSettingsDto::fromJson(change);
      if (!raw) co_return co_await client->appStoreAdminStoreSettings(body);
      break;
    }
    case StoreWrite::branding: {
      const api::UpdateBrandingDto body = api::UpdateBrandingDto::fromJson(change);
      if (!raw) co_return co_await client->appOnboardingUpdateBranding(body);
      break;
    }
  }
  // Reached only with a null in the change; the typed calls have returned above.
  co_return co_await sendRaw(client->httpClient(), rawStoreRequest(target, change));
}

}  // namespace

QString toString(StoreWrite target) {
  switch (target) {
    case StoreWrite::details:
      return QStringLiteral("StoreWrite.details");
    case StoreWrite::settings:
      return QStringLiteral("StoreWrite.settings");
    case StoreWrite::branding:
      return QStringLiteral("StoreWrite.branding");
  }
  return {};
}

QString storeWritePath(StoreWrite target) {
  switch (target) {
    case StoreWrite::details:
      return QStringLiteral("/api/v1/app/store");
    case StoreWrite::settings:
      return QStringLiteral("/api/v1/app/store/settings");
    case StoreWrite::branding:
      return QStringLiteral("/api/v1/app/store/branding");
  }
  return {};
}

QCoro::Task<api::StoreDto> writeStore(std::shared_ptr<api::AppClient> client, StoreWrite target, Json change) {
  // send throws inside its own task, so even a failed shape check passes through apiCall.
  co_return co_await apiCall(send(std::move(client), target, std::move(change)));
}

}  // namespace ivrelt::settings
